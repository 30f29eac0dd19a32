#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace quorva::test {

// An instant given as a UTC wall-clock time; a day alone means its midnight.
inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

inline QTimeZone zone(const char* ianaId) {
    return QTimeZone(QByteArray(ianaId));
}

// An instant given as a wall-clock time in the zone; a day alone means its midnight.
inline QDateTime at(const QTimeZone& timeZone, int year, int month, int day, int hour = 0, int minute = 0,
                    int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), timeZone);
}

} // namespace quorva::test
