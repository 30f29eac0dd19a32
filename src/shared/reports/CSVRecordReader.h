#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorva {

// Cuts a CSV file into records the way RFC 4180 does: a line feed, a carriage return or a CR LF pair
// ends a record only outside double quotes, so a quoted cell may hold line breaks. The fields of
// each record are then read by CSVParser::parseLine.
class CSVRecordReader {
public:
    // The records in file order, line breaks inside quotes kept; a byte-order mark at the start of
    // the text is dropped. When the text ends inside quotes, the unterminated record is read as the
    // separate lines it spans, so that one stray quote costs one row rather than the rest of the file.
    static QStringList records(const QString& text);

    // UTF-8 with every invalid sequence replaced by U+FFFD: rows with damaged bytes then fail to
    // parse on their own instead of the whole file being refused.
    static QString decodeLenient(const QByteArray& bytes);
};

} // namespace quorva
