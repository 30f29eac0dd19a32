#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorva {

// The kinds of file the export sheet offers. The raw value doubles as the label users see.
enum class ExportFormat { Pdf, Svg, Png, Csv };

class ExportFormats {
public:
    // In the order of the format picker.
    static QList<ExportFormat> allCases();
    static QString rawValue(ExportFormat format);
    static QString id(ExportFormat format) { return rawValue(format); }
    // Exact, case-sensitive match of the raw value.
    static std::optional<ExportFormat> fromRawValue(const QString& rawValue);
    // Without a leading dot.
    static QString fileExtension(ExportFormat format);
    // The media type, for file dialogs and previews.
    static QString contentType(ExportFormat format);
};

} // namespace quorva
