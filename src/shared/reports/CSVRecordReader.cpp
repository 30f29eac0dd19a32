/*
 * Cuts CSV text into records with a small state machine and leaves the splitting into cells to
 * CSVParser. next() asks scanRecord() for the record's end, falls back to endOfLine() when a
 * quoted cell proves to be a stray quote, then keeps the record as a view and steps over its line
 * break. record() and cells() thus refer to the last next() that returned true.
 */
#include "shared/reports/CSVRecordReader.h"

#include "shared/utilities/CSVParser.h"
#include "shared/utilities/UnicodeText.h"

#include <QStringDecoder>

namespace quorva {
namespace {

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Combining marks begin at U+0300: the common text needs no look-up.
bool isMark(QChar c) {
    return c.unicode() >= 0x300 && c.isMark();
}

} // namespace

CSVRecordReader::CSVRecordReader(QStringView text)
    : m_text(text.startsWith(QChar(0xFEFF)) ? text.sliced(1) : text) {}

qsizetype CSVRecordReader::endOfLine(qsizetype from) const {
    for (qsizetype i = from; i < m_text.size(); ++i) {
        if (isLineBreak(m_text[i]))
            return i;
    }
    return m_text.size();
}

// In a,"b<LF>c",d<LF> the quote at 2 opens a cell, the line feed at 4 is kept as content, the
// quote at 6 closes it before a comma, and the result is 9. With x in place of the second comma
// the result is -1.
qsizetype CSVRecordReader::scanRecord() const {
    const qsizetype n = m_text.size();
    // A quote or comma carrying a combining mark is text to the line parser.
    const auto own = [&](qsizetype i) { return i + 1 >= n || !isMark(m_text[i + 1]); };
    const auto isQuote = [&](qsizetype i) { return i < n && m_text[i] == QLatin1Char('"') && own(i); };
    // After a closing quote only whitespace may come before the cell ends.
    const auto cellMayEndAt = [&](qsizetype i) {
        while (i < n && !isLineBreak(m_text[i]) && UnicodeText::isWhitespace(m_text[i].unicode()))
            ++i;
        return i >= n || isLineBreak(m_text[i]) || (m_text[i] == QLatin1Char(',') && own(i));
    };

    enum class Cell { start, text, quoted, afterQuote };
    Cell cell = Cell::start;
    bool quotedOverLineBreak = false;
    for (qsizetype i = m_position; i < n; ++i) {
        const QChar c = m_text[i];
        if (cell == Cell::quoted) {
            if (isQuote(i)) {
                // A doubled quote is an escaped one: skip both and stay inside the cell.
                if (isQuote(i + 1)) {
                    ++i;
                    continue;
                }
                // Needed only after a line break: on a single line, text behind the closing quote
                // cannot move the record's end.
                if (quotedOverLineBreak && !cellMayEndAt(i + 1))
                    return -1;
                cell = Cell::afterQuote;
                quotedOverLineBreak = false;
            } else if (isLineBreak(c)) {
                quotedOverLineBreak = true;
            }
            continue;
        }
        if (isLineBreak(c))
            return i;
        if (c == QLatin1Char(',') && own(i)) {
            cell = Cell::start;
        } else if (cell == Cell::start) {
            // Leading whitespace leaves the cell at its start, so a quote after it still opens a
            // quoted cell.
            if (isQuote(i))
                cell = Cell::quoted;
            else if (!isMark(c) && !UnicodeText::isWhitespace(c.unicode()))
                cell = Cell::text;
        }
    }
    return cell == Cell::quoted && quotedOverLineBreak ? -1 : n;
}

bool CSVRecordReader::next() {
    const qsizetype n = m_text.size();
    if (m_position >= n)
        return false;
    qsizetype end = scanRecord();
    if (end < 0)
        end = endOfLine(m_position);
    m_record = m_text.sliced(m_position, end - m_position);
    m_position = end;
    if (end < n) {
        // CR LF is stepped over as a pair, or its line feed would yield an extra empty record.
        if (m_text[end] == QLatin1Char('\r') && end + 1 < n && m_text[end + 1] == QLatin1Char('\n'))
            ++m_position;
        ++m_position;
    }
    return true;
}

QStringList CSVRecordReader::cells() const {
    return CSVParser::parseLine(m_record);
}

QStringList CSVRecordReader::records(QStringView text) {
    QStringList records;
    CSVRecordReader reader(text);
    while (reader.next())
        records.append(reader.record().toString());
    return records;
}

QString CSVRecordReader::decodeLenient(const QByteArray& bytes) {
    // Stateless, so a sequence cut off at the end of the bytes counts as invalid instead of being
    // held back for another call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace quorva
