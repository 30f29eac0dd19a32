/*
 * Builds the errors and their messages; the factories fix the kind and pass a reason on where that
 * kind carries one.
 */
#include "shared/reports/ReportError.h"

namespace quorva {

// errorDescription() runs while the object is still being built and reads m_kind and m_payload, so
// both must be declared before m_what in the class.
ReportError::ReportError(Kind kind, QString payload)
    : m_kind(kind), m_payload(std::move(payload)), m_what(errorDescription().toStdString()) {}

ReportError ReportError::renderingFailed(const QString& reason) {
    return {Kind::RenderingFailed, reason};
}

ReportError ReportError::invalidData(const QString& reason) {
    return {Kind::InvalidData, reason};
}

ReportError ReportError::svgGenerationFailed() {
    return {Kind::SvgGenerationFailed, {}};
}

ReportError ReportError::pngGenerationFailed() {
    return {Kind::PngGenerationFailed, {}};
}

QString ReportError::errorDescription() const {
    switch (m_kind) {
    case Kind::RenderingFailed:
        return QStringLiteral("Report rendering failed: ") + m_payload;
    case Kind::InvalidData:
        return QStringLiteral("Invalid report data: ") + m_payload;
    case Kind::SvgGenerationFailed:
        return QStringLiteral("Failed to generate SVG");
    case Kind::PngGenerationFailed:
        return QStringLiteral("Failed to generate PNG");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace quorva
