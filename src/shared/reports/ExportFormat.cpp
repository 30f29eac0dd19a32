/*
 * Maps each export format to its label, file extension and media type, and finds a format again by
 * its label. A new format needs a case in each switch and an entry in allCases(), without which
 * fromRawValue() could not find it.
 */
#include "shared/reports/ExportFormat.h"

namespace quorva {

QList<ExportFormat> ExportFormats::allCases() {
    return {ExportFormat::Pdf, ExportFormat::Svg, ExportFormat::Png, ExportFormat::Csv};
}

QString ExportFormats::rawValue(ExportFormat format) {
    switch (format) {
    case ExportFormat::Pdf:
        return QStringLiteral("PDF Report");
    case ExportFormat::Svg:
        return QStringLiteral("SVG Report");
    case ExportFormat::Png:
        return QStringLiteral("PNG Report");
    case ExportFormat::Csv:
        return QStringLiteral("CSV Data");
    }
    // Reached only by a value outside the enum; with no default case, a compiler can warn when a
    // format is missing.
    return {};
}

std::optional<ExportFormat> ExportFormats::fromRawValue(const QString& rawValue) {
    // Compares against rawValue() itself, so the labels are spelled in one place only.
    for (ExportFormat format : allCases()) {
        if (ExportFormats::rawValue(format) == rawValue)
            return format;
    }
    return std::nullopt;
}

QString ExportFormats::fileExtension(ExportFormat format) {
    switch (format) {
    case ExportFormat::Pdf:
        return QStringLiteral("pdf");
    case ExportFormat::Svg:
        return QStringLiteral("svg");
    case ExportFormat::Png:
        return QStringLiteral("png");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    }
    return {};
}

QString ExportFormats::contentType(ExportFormat format) {
    switch (format) {
    case ExportFormat::Pdf:
        return QStringLiteral("application/pdf");
    case ExportFormat::Svg:
        return QStringLiteral("image/svg+xml");
    case ExportFormat::Png:
        return QStringLiteral("image/png");
    case ExportFormat::Csv:
        return QStringLiteral("text/csv");
    }
    return {};
}

} // namespace quorva
