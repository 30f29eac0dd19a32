#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorva {

// Splits one line of comma-separated text and quotes one cell for writing. The importers split
// files at line breaks first, so a quoted field never spans lines.
class CSVParser {
public:
    // Never fails: every text yields at least one field. Unquoted fields are trimmed of spaces
    // and tabs; quoted fields keep their content, and whitespace around the quotes is dropped.
    // A quote opens a quoted part only at the start of a field (after whitespace at most); any
    // other quote is text. A leading byte-order mark is ignored; an unterminated quote runs to the
    // end of the line.
    static QStringList parseLine(const QString& line);
    static QStringList parseLine(QStringView line);

    // The cell unchanged, or in double quotes with inner quotes doubled when it holds a comma, a
    // quote or a line break, or begins or ends with whitespace.
    static QString escapeField(const QString& field);
};

} // namespace quorva
