#pragma once

// Readable gtest output for Qt values, and small builders shared by the domain tests.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cctype>
#include <ostream>
#include <string>

#include "support/Dates.h"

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

namespace quorva::test {

inline QTimeZone zone(const char* ianaId) {
    return QTimeZone(QByteArray(ianaId));
}

// A wall-clock time in the given zone.
inline QDateTime at(const QTimeZone& timeZone, int year, int month, int day, int hour = 0, int minute = 0,
                    int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), timeZone);
}

// Names the cases of a parameterised test after their `label`, every character other than a letter
// or digit written as '_' (gtest accepts no other).
struct LabelAsTestName {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.label;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace quorva::test
