#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorva {

// Reads a CSV file record by record the way RFC 4180 does: a line feed, a carriage return or a CR LF
// pair ends a record except inside a quoted cell, so a quoted cell may hold line breaks. A quote opens
// a quoted cell only at the start of a cell; quotes inside unquoted text (27" monitor) are text. The
// cells of each record are those CSVParser::parseLine gives.
//
// A quoted cell that runs over a line break and then does not end where a cell may end (at a comma
// or the end of its line), or never ends at all, was no cell but a stray quote: its record is then
// only its first line, and reading goes on with the next line. A stray quote never joins rows.
//
// The reader walks the text it is given without copying it; one record is held at a time.
class CSVRecordReader {
public:
    // A leading byte-order mark is skipped. The text must outlive the reader.
    explicit CSVRecordReader(QStringView text);

    // Moves to the next record; false once the text is used up.
    bool next();
    // The longest record an importer reads, in characters: far beyond any real row, and small
    // enough that splitting one into cells costs little memory.
    static constexpr qsizetype maximumRecordLength = qsizetype(1) << 20;

    // The current record's text, line breaks inside quoted cells kept.
    QStringView record() const { return m_record; }
    // Whether the current record is longer than maximumRecordLength; importers skip it unsplit.
    bool isOverlong() const { return m_record.size() > maximumRecordLength; }
    QStringList cells() const;
    // How far reading has come, in characters of the text, for progress reports.
    qsizetype position() const { return m_position; }
    qsizetype size() const { return m_text.size(); }

    // Every record's text, in file order.
    static QStringList records(QStringView text);

    // UTF-8 with every invalid sequence replaced by U+FFFD: rows with damaged bytes then fail to
    // parse on their own instead of the whole file being refused.
    static QString decodeLenient(const QByteArray& bytes);

private:
    // Where the record starting at m_position ends, or -1 when a quoted cell made it invalid.
    qsizetype scanRecord() const;
    qsizetype endOfLine(qsizetype from) const;

    QStringView m_text;
    qsizetype m_position = 0;
    QStringView m_record;
};

} // namespace quorva
