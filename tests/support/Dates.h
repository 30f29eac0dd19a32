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

// The zone the test runs in (TZ), as the program takes it: UTC in most runs; the view tests that
// show or pick days also run west and east of it.
inline QTimeZone testZone() {
    return QTimeZone::systemTimeZone();
}

// An instant given as a wall-clock time in the test's zone, where a day begins and ends for the
// user; a day alone means its midnight.
inline QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                       int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), testZone());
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
