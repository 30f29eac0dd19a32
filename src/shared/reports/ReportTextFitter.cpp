/*
 * Fits text by measuring it, not by counting characters. wrapWithNewlines splits the text into
 * paragraphs and hands the non-empty ones to wrap, which fills lines greedily and calls truncate
 * for a word too wide on its own. truncate searches over character ends, so a cut does not split a
 * letter from its combining accent.
 */
#include "shared/reports/ReportTextFitter.h"

#include "shared/utilities/UnicodeText.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace quorva {
namespace {

const QString kEllipsis = QStringLiteral("...");

// Code-unit offsets at which each user-perceived character ends.
QList<qsizetype> graphemeEnds(const QString& text) {
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ends.append(finder.position());
    return ends;
}

bool isParagraphBreak(QChar ch) {
    switch (ch.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ReportTextFitter::truncate(const QString& text, double maxWidth, double fontSize) const {
    if (text.isEmpty() || width(text, fontSize) <= maxWidth)
        return text;
    const double room = maxWidth - width(kEllipsis, fontSize);
    const QList<qsizetype> ends = graphemeEnds(text);
    qsizetype low = 0;
    qsizetype high = ends.size();
    while (low < high) {
        // Here low characters are known to fit, and more than high are taken not to. Rounding up
        // makes low = mid advance: with low 2 and high 3, mid is 3, while rounding down would give
        // 2 forever.
        const qsizetype mid = (low + high + 1) / 2;
        if (width(text.left(ends[mid - 1]), fontSize) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return low > 0 ? text.left(ends[low - 1]) + kEllipsis : kEllipsis;
}

QStringList ReportTextFitter::wrapWithNewlines(const QString& text, double maxWidth, double fontSize) const {
    QStringList lines;
    qsizetype start = 0;
    // The index runs one past the last character so that the end of the text closes the last
    // paragraph; empty text therefore gives one empty line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isParagraphBreak(text.at(i)))
            continue;
        const QString paragraph = UnicodeText::trimmed(text.mid(start, i - start));
        if (paragraph.isEmpty())
            lines.append(QString());
        else
            lines.append(wrap(paragraph, maxWidth, fontSize));
        start = i + 1;
    }
    return lines;
}

QStringList ReportTextFitter::wrap(const QString& paragraph, double maxWidth, double fontSize) const {
    QStringList lines;
    QString current;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (width(candidate, fontSize) <= maxWidth) {
            current = candidate;
            continue;
        }
        // Nothing is pending when the first word is already too wide; the check avoids a blank
        // line before it.
        if (!current.isEmpty())
            lines.append(current);
        current = width(word, fontSize) <= maxWidth ? word : truncate(word, maxWidth, fontSize);
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

} // namespace quorva
