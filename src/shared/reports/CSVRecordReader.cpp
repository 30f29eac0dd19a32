#include "shared/reports/CSVRecordReader.h"

#include <QStringDecoder>

namespace quorva {
namespace {

// A quote followed by a combining mark is an ordinary character to the line parser, which reads
// user-perceived characters.
bool isQuote(const QString& text, qsizetype i) {
    if (text.at(i) != QLatin1Char('"'))
        return false;
    return i + 1 >= text.size() || !text.at(i + 1).isMark();
}

void appendLines(QStringList& records, QStringView text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r'))
            continue;
        records.append(text.sliced(start, i - start).toString());
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        records.append(text.sliced(start).toString());
}

} // namespace

QStringList CSVRecordReader::records(const QString& source) {
    const QString text = source.startsWith(QChar(0xFEFF)) ? source.mid(1) : source;
    QStringList records;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"')) {
            if (isQuote(text, i))
                quoted = !quoted;
            continue;
        }
        if (quoted || (ch != QLatin1Char('\n') && ch != QLatin1Char('\r')))
            continue;
        records.append(text.mid(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        if (quoted)
            appendLines(records, QStringView(text).sliced(start));
        else
            records.append(text.mid(start));
    }
    return records;
}

QString CSVRecordReader::decodeLenient(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace quorva
