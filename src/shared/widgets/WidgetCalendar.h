#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace quorva {

// The Gregorian calendar in one time zone with one first weekday: where the widgets' days, weeks
// and months begin. Days start at the first instant that exists on them, so a day whose midnight
// is skipped by a daylight-saving change begins at 01:00.
class WidgetCalendar {
public:
    WidgetCalendar(QTimeZone timeZone, Qt::DayOfWeek firstWeekday);

    // The user's zone and the first weekday of the user's locale, read at each call.
    static WidgetCalendar current();

    const QTimeZone& timeZone() const { return m_timeZone; }
    Qt::DayOfWeek firstWeekday() const { return m_firstWeekday; }

    // The calendar day on which the instant falls.
    QDate dayOf(const QDateTime& instant) const;
    // The first instant of the day; invalid only for days the zone cannot represent.
    QDateTime startOfDay(const QDate& day) const;
    QDateTime startOfDay(const QDateTime& instant) const;
    // The day on which the week containing `day` begins.
    QDate firstDayOfWeek(const QDate& day) const;

private:
    QTimeZone m_timeZone;
    Qt::DayOfWeek m_firstWeekday;
};

} // namespace quorva
