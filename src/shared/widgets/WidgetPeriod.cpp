/*
 * Places the day, week and month around an instant and maps each period to its texts. interval()
 * picks two calendar dates and has the calendar turn them into instants; earliestStart and
 * latestEnd run it for all periods and keep the outermost bounds.
 */
#include "shared/widgets/WidgetPeriod.h"

namespace quorva {

// Compares with rawValue() of each case, so the accepted texts are defined in one place. The match
// is case-sensitive.
std::optional<WidgetPeriod> WidgetPeriod::fromRawValue(const QString& rawValue) {
    for (const WidgetPeriod period : allCases()) {
        if (period.rawValue() == rawValue)
            return period;
    }
    return std::nullopt;
}

QString WidgetPeriod::rawValue() const {
    switch (m_value) {
    case today:
        return QStringLiteral("today");
    case thisWeek:
        return QStringLiteral("thisWeek");
    case thisMonth:
        return QStringLiteral("thisMonth");
    }
    return {};
}

QString WidgetPeriod::title() const {
    switch (m_value) {
    case today:
        return QStringLiteral("Today");
    case thisWeek:
        return QStringLiteral("This Week");
    case thisMonth:
        return QStringLiteral("This Month");
    }
    return {};
}

WidgetPeriod::Interval WidgetPeriod::interval(const QDateTime& containing,
                                              const WidgetCalendar& calendar) const {
    const QDate day = calendar.dayOf(containing);
    QDate first = day;
    QDate next = day.addDays(1);
    // Works on dates rather than seconds, so a day with a clock change keeps its real length. For
    // Wednesday 31 July 2024 with weeks starting on Monday, the week runs from 29 July to 5 August
    // and the month from 1 July to 1 August.
    switch (m_value) {
    case today:
        break;
    case thisWeek:
        first = calendar.firstDayOfWeek(day);
        next = first.addDays(7);
        break;
    case thisMonth:
        first = QDate(day.year(), day.month(), 1);
        next = first.addMonths(1);
        break;
    }
    Interval result{calendar.startOfDay(first), calendar.startOfDay(next)};
    // If either bound is not a valid instant, any period shrinks to the 86400 seconds from the
    // start of the containing day.
    if (!result.start.isValid() || !result.end.isValid()) {
        const QDateTime start = calendar.startOfDay(containing);
        result = Interval{start, start.addSecs(86400)};
    }
    return result;
}

QDateTime WidgetPeriod::earliestStart(const QDateTime& at, const WidgetCalendar& calendar) {
    QDateTime earliest;
    for (const WidgetPeriod period : allCases()) {
        const QDateTime start = period.interval(at, calendar).start;
        if (!earliest.isValid() || start < earliest)
            earliest = start;
    }
    return earliest;
}

QDateTime WidgetPeriod::latestEnd(const QDateTime& at, const WidgetCalendar& calendar) {
    QDateTime latest;
    for (const WidgetPeriod period : allCases()) {
        const QDateTime end = period.interval(at, calendar).end;
        if (!latest.isValid() || end > latest)
            latest = end;
    }
    return latest;
}

} // namespace quorva
