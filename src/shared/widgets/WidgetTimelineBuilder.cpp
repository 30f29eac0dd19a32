/*
 * Plans which snapshot a widget shows from which instant. Without running timers two slots are
 * enough: now and midnight. With them there is also a slot for each minute of the window, and
 * slots from midnight on carry the rolled-over data.
 */
#include "shared/widgets/WidgetTimelineBuilder.h"

#include <algorithm>

namespace quorva {

namespace {

// C++ division truncates toward zero, so -1 / 60000 is 0; this gives -1, which keeps minute
// boundaries right for instants before 1970.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

QDateTime WidgetTimelineBuilder::nextMidnight(const QDateTime& after, const WidgetCalendar& calendar) {
    const QDate day = calendar.dayOf(after);
    // Two days ahead covers a zone that skips a whole calendar day.
    for (int ahead = 1; ahead <= 2; ++ahead) {
        const QDateTime start = calendar.startOfDay(day.addDays(ahead));
        if (start.isValid() && start > after)
            return start;
    }
    return calendar.startOfDay(after).addSecs(86400);
}

QDateTime WidgetTimelineBuilder::nextMinuteBoundary(const QDateTime& after, const WidgetCalendar& calendar) {
    const qint64 offsetMs = static_cast<qint64>(calendar.timeZone().offsetFromUtc(after)) * 1000;
    // Rounding is done in local time, so the boundary falls on a full local minute even where the
    // zone's offset includes seconds.
    const qint64 localMs = after.toMSecsSinceEpoch() + offsetMs;
    const qint64 nextLocal = (floorDiv(localMs, 60000) + 1) * 60000;
    const QDateTime boundary = QDateTime::fromMSecsSinceEpoch(nextLocal - offsetMs, QTimeZone::utc());
    return boundary > after ? boundary : after.addSecs(60);
}

QList<WidgetTimelineSlot> WidgetTimelineBuilder::timelineSlots(const WidgetData& data, const QDateTime& now,
                                                               const WidgetCalendar& calendar) {
    const QDateTime midnight = nextMidnight(now, calendar);
    const WidgetData rolled = data.rolledOver();
    if (data.runningTimers.isEmpty())
        return {{now, data}, {midnight, rolled}};

    QList<QDateTime> dates{now};
    const QDateTime first = nextMinuteBoundary(now, calendar);
    for (int minute = 0; minute < runningWindowMinutes; ++minute)
        dates.append(first.addSecs(60LL * minute));
    // Midnight gets its own slot only if it lies within the window and is not already a minute
    // boundary. It is appended last, hence the sort.
    if (midnight <= dates.last() && !dates.contains(midnight))
        dates.append(midnight);
    std::sort(dates.begin(), dates.end());

    QList<WidgetTimelineSlot> result;
    result.reserve(dates.size());
    for (const QDateTime& date : dates)
        result.append({date, date >= midnight ? rolled : data});
    return result;
}

} // namespace quorva
