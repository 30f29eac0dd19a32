#pragma once

#include "shared/widgets/WidgetCalendar.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorva {

// A span of time the widgets summarise: today, this week or this month.
class WidgetPeriod {
public:
    enum Value { today, thisWeek, thisMonth };

    // From the first instant of the period to the first instant of the next one.
    struct Interval {
        QDateTime start;
        QDateTime end;

        bool contains(const QDateTime& instant) const { return start <= instant && instant < end; }
        friend bool operator==(const Interval&, const Interval&) = default;
    };

    constexpr WidgetPeriod(Value value) : m_value(value) {}

    // In this order.
    static QList<WidgetPeriod> allCases() { return {today, thisWeek, thisMonth}; }
    // Only "today", "thisWeek" and "thisMonth"; titles are not accepted.
    static std::optional<WidgetPeriod> fromRawValue(const QString& rawValue);

    Value value() const { return m_value; }
    QString rawValue() const;
    // "Today", "This Week", "This Month".
    QString title() const;

    // The day, week or month that contains the instant, as the calendar's zone and first weekday
    // place it.
    Interval interval(const QDateTime& containing, const WidgetCalendar& calendar) const;

    // The window that covers the intervals of all periods around `at`: a week may begin in the
    // previous month and end in the next one.
    static QDateTime earliestStart(const QDateTime& at, const WidgetCalendar& calendar);
    static QDateTime latestEnd(const QDateTime& at, const WidgetCalendar& calendar);

    friend bool operator==(WidgetPeriod a, WidgetPeriod b) { return a.m_value == b.m_value; }

private:
    Value m_value;
};

} // namespace quorva
