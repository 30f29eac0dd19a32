#pragma once

#include "shared/reports/TextMeasurer.h"

#include <QString>
#include <QStringList>

namespace quorva {

// Fits report text into a width: shortening with "..." and wrapping at blanks, always with the
// whole-point widths of the measurer.
class ReportTextFitter {
public:
    explicit ReportTextFitter(const TextMeasurer& measurer) : m_measurer(measurer) {}

    int width(const QString& text, double fontSize) const { return m_measurer.width(text, fontSize); }
    int boldWidth(const QString& text, double fontSize) const {
        return m_measurer.width(text, fontSize, TextMeasurer::Weight::Bold);
    }

    // The text unchanged when it fits, else its longest prefix of whole user-perceived characters
    // that fits together with "...", followed by "..." (just "..." when no character fits).
    QString truncate(const QString& text, double maxWidth, double fontSize) const;

    // Paragraphs at every line break (a CR LF pair leaves an empty paragraph between them), each
    // trimmed of blanks and tabs; an empty paragraph is one empty line.
    QStringList wrapWithNewlines(const QString& text, double maxWidth, double fontSize) const;
    // One paragraph, broken at blanks only; a word wider than the line is cut with "...".
    QStringList wrap(const QString& paragraph, double maxWidth, double fontSize) const;

private:
    const TextMeasurer& m_measurer;
};

} // namespace quorva
