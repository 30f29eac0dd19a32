/*
 * Defines an exception that keeps its kind, the reason text and a ready-made message, so a handler
 * can branch on kind() or read the message through what().
 */
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quorva {

// The errors of the report path; each carries the message the user sees.
class ReportError : public std::exception {
public:
    enum class Kind { RenderingFailed, InvalidData, SvgGenerationFailed, PngGenerationFailed };

    static ReportError renderingFailed(const QString& reason);
    static ReportError invalidData(const QString& reason);
    static ReportError svgGenerationFailed();
    static ReportError pngGenerationFailed();

    Kind kind() const { return m_kind; }
    QString payload() const { return m_payload; }
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    ReportError(Kind kind, QString payload);

    Kind m_kind;
    QString m_payload;
    // Kept as a member because what() returns a pointer into it, which must stay valid while the
    // error object lives.
    std::string m_what;
};

} // namespace quorva
