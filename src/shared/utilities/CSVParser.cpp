#include "shared/utilities/CSVParser.h"

#include "shared/utilities/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace quorva {

namespace {

// Below the combining marks every code unit is a character of its own (a CR LF pair aside, whose
// two halves the parser treats alike): the common case needs no boundary search.
bool isOneUnitPerCharacter(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
}

// Offsets where each user-perceived character (extended grapheme cluster) begins, plus the end of
// the text. Long cells make a string per character too costly, so the parser works on slices.
std::vector<qsizetype> graphemeBoundaries(QStringView text) {
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (next > boundaries.back())
            boundaries.push_back(next);
    }
    return boundaries;
}

// A quote or comma counts only as a character of its own: one carrying a combining mark is text.
bool isQuote(QStringView character) {
    return character.size() == 1 && character.front() == u'"';
}

bool isQuote(QChar character) {
    return character == u'"';
}

bool isComma(QStringView character) {
    return character.size() == 1 && character.front() == u',';
}

bool isComma(QChar character) {
    return character == u',';
}

char32_t firstCodePoint(QStringView text) {
    if (text.isEmpty())
        return 0;
    const QChar first = text.front();
    if (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[1]);
    return first.unicode();
}

bool isWhitespaceCharacter(QStringView character) {
    return UnicodeText::isWhitespace(firstCodePoint(character));
}

bool isWhitespaceCharacter(QChar character) {
    return UnicodeText::isWhitespace(character.unicode());
}

// The fields of a line of `count` characters, character(i) giving each: a QChar where each code unit
// is a character, else a slice of the line. The field being read grows in one buffer, copied out
// once per field, so that a row costs an allocation per field rather than several.
template <typename Character>
QStringList splitFields(qsizetype count, const Character& character, QStringView line) {
    QStringList fields;
    fields.reserve(line.count(u',') + 1);
    QString current; // the field being read
    current.reserve(line.size());
    bool currentIsOnlyWhitespace = true; // every character of current is whitespace
    bool insideQuotes = false;
    bool fieldWasQuoted = false;

    const auto append = [&](auto c) {
        current.append(c);
        currentIsOnlyWhitespace = currentIsOnlyWhitespace && isWhitespaceCharacter(c);
    };
    const auto clearCurrent = [&] {
        current.resize(0);
        currentIsOnlyWhitespace = true;
    };
    const auto finishField = [&] {
        const QString field = current.isEmpty() ? QString() : QString(current.constData(), current.size());
        fields.append(fieldWasQuoted ? field : UnicodeText::trimmed(field));
        clearCurrent();
        insideQuotes = false;
        fieldWasQuoted = false;
    };

    for (qsizetype i = 0; i < count; ++i) {
        const auto c = character(i);
        if (insideQuotes) {
            if (isQuote(c)) {
                if (i + 1 < count && isQuote(character(i + 1))) {
                    append(c);
                    ++i;
                } else {
                    insideQuotes = false;
                }
            } else {
                append(c);
            }
            continue;
        }
        if (isQuote(c) && !fieldWasQuoted && currentIsOnlyWhitespace) {
            // Only a quote that begins the cell opens a quoted part; an inch mark inside text is text.
            clearCurrent();
            insideQuotes = true;
            fieldWasQuoted = true;
        } else if (isComma(c)) {
            finishField();
        } else if (fieldWasQuoted && isWhitespaceCharacter(c)) {
            // Whitespace after a quoted part never reaches the field.
        } else {
            append(c);
        }
    }
    finishField();
    return fields;
}

} // namespace

QStringList CSVParser::parseLine(const QString& line) {
    return parseLine(QStringView(line));
}

QStringList CSVParser::parseLine(QStringView line) {
    QStringView text = line;
    if (text.startsWith(QChar(0xFEFF)))
        text = text.sliced(1);
    if (isOneUnitPerCharacter(text))
        return splitFields(
            text.size(), [&](qsizetype i) { return text[i]; }, text);
    const std::vector<qsizetype> boundaries = graphemeBoundaries(text);
    return splitFields(
        qsizetype(boundaries.size()) - 1,
        [&](qsizetype i) { return text.sliced(boundaries[i], boundaries[i + 1] - boundaries[i]); }, text);
}

QString CSVParser::escapeField(const QString& field) {
    if (field.isEmpty())
        return field;
    bool needsQuotes =
        field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r');
    if (!needsQuotes) {
        // The first character starts at the first code point; the last one is found from the end.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, field);
        finder.toEnd();
        const qsizetype lastStart = finder.toPreviousBoundary();
        needsQuotes = isWhitespaceCharacter(field) ||
                      isWhitespaceCharacter(QStringView(field).sliced(lastStart < 0 ? 0 : lastStart));
    }
    if (!needsQuotes)
        return field;
    QString escaped = field;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

} // namespace quorva
