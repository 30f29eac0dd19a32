#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace quorva {

// The calendar the history does its day arithmetic in: Gregorian days in one time zone, with the
// locale's first weekday and week rule (minimal days in the first week) taken from ICU, since
// QDate::weekNumber knows only ISO weeks.
class HistoryCalendar {
public:
    // The user's current locale and zone.
    static HistoryCalendar current();
    HistoryCalendar(const QLocale& locale, const QTimeZone& timeZone);
    // For tests and unusual locales: the week rule given outright (1 = Monday ... 7 = Sunday).
    HistoryCalendar(const QLocale& locale, const QTimeZone& timeZone, int firstWeekday,
                    int minimalDaysInFirstWeek);

    const QLocale& locale() const { return m_locale; }
    const QTimeZone& timeZone() const { return m_timeZone; }
    int firstWeekday() const { return m_firstWeekday; }
    int minimalDaysInFirstWeek() const { return m_minimalDays; }

    QDate dayOf(const QDateTime& instant) const;
    // Midnight of `day` in the zone (the first moment of the day where midnight is skipped).
    QDateTime startOfDay(QDate day) const;
    QDateTime startOfDay(const QDateTime& instant) const { return startOfDay(dayOf(instant)); }
    // The last second of `day`: the next day's start minus one second.
    QDateTime endOfDay(QDate day) const;

    // The first day of the week holding `day`.
    QDate weekStart(QDate day) const;
    // The week of year of `day` by the locale's rule, 1 to 53.
    int weekOfYear(QDate day) const;
    // The first days of the weeks that touch the month, four to six of them.
    QList<QDate> weeksInMonth(int year, int month) const;
    // The very short weekday names, the first weekday first.
    QStringList weekdaySymbols() const;
    // The month's full name ("March").
    QString monthName(int month) const;

private:
    QDate firstDayOfWeekOne(int year) const;

    QLocale m_locale;
    QTimeZone m_timeZone;
    int m_firstWeekday;
    int m_minimalDays;
};

} // namespace quorva
