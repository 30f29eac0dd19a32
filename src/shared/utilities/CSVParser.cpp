#include "shared/utilities/CSVParser.h"

#include "shared/utilities/UnicodeText.h"

#include <algorithm>

namespace quorva {

namespace {

// A quote or comma counts only as a character of its own: one carrying a combining mark is text.
bool isQuote(const QString& character) {
    return character == u"\"";
}

bool isComma(const QString& character) {
    return character == u",";
}

bool isWhitespaceCharacter(const QString& character) {
    return UnicodeText::isWhitespace(UnicodeText::firstCodePoint(character));
}

bool isOnlyWhitespace(const QStringList& characters) {
    return std::all_of(characters.begin(), characters.end(), isWhitespaceCharacter);
}

} // namespace

QStringList CSVParser::parseLine(const QString& line) {
    QString text = line;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList fields;
    QStringList current; // user-perceived characters of the field being read
    bool insideQuotes = false;
    bool fieldWasQuoted = false;

    const auto finishField = [&] {
        const QString value = current.join(QString());
        fields.append(fieldWasQuoted ? value : UnicodeText::trimmed(value));
        current.clear();
        insideQuotes = false;
        fieldWasQuoted = false;
    };

    const QStringList characters = UnicodeText::graphemes(text);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString& c = characters[i];
        if (insideQuotes) {
            if (isQuote(c)) {
                if (i + 1 < characters.size() && isQuote(characters[i + 1])) {
                    current.append(c);
                    ++i;
                } else {
                    insideQuotes = false;
                }
            } else {
                current.append(c);
            }
            continue;
        }
        if (isQuote(c)) {
            if (!fieldWasQuoted && isOnlyWhitespace(current))
                current.clear();
            insideQuotes = true;
            fieldWasQuoted = true;
        } else if (isComma(c)) {
            finishField();
        } else if (fieldWasQuoted && isWhitespaceCharacter(c)) {
            // Whitespace after a quoted part never reaches the field.
        } else {
            current.append(c);
        }
    }
    finishField();
    return fields;
}

QString CSVParser::escapeField(const QString& field) {
    if (field.isEmpty())
        return field;
    bool needsQuotes =
        field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r');
    if (!needsQuotes) {
        const QStringList characters = UnicodeText::graphemes(field);
        needsQuotes = isWhitespaceCharacter(characters.first()) || isWhitespaceCharacter(characters.last());
    }
    if (!needsQuotes)
        return field;
    QString escaped = field;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

} // namespace quorva
