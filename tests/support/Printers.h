#pragma once

// Readable gtest failure output for Qt values: texts quoted, instants in UTC to the millisecond.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

inline void PrintTo(const QDateTime& instant, std::ostream* os) {
    *os << instant.toUTC().toString(Qt::ISODateWithMs).toStdString();
}
