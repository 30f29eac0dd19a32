#pragma once

#include "shared/widgets/WidgetCalendar.h"
#include "shared/widgets/WidgetData.h"

#include <QDateTime>
#include <QList>

namespace quorva {

// One entry of a widget's timeline: the snapshot to show from `date` on.
struct WidgetTimelineSlot {
    QDateTime date;
    WidgetData data;

    friend bool operator==(const WidgetTimelineSlot&, const WidgetTimelineSlot&) = default;
};

// Turns a snapshot into timeline slots: one a minute for the next hour while timers run, so that
// running durations advance, and always one at the next midnight, from which the day reads empty.
class WidgetTimelineBuilder {
public:
    static constexpr int runningWindowMinutes = 60;

    // Ascending dates: 2 slots while idle, 61 or 62 while timers run. Slots at or after the next
    // midnight carry the rolled-over snapshot.
    static QList<WidgetTimelineSlot> timelineSlots(const WidgetData& data, const QDateTime& now,
                                                   const WidgetCalendar& calendar);
    // The first instant of the next day that begins strictly after `after`; when a daylight-saving
    // change skips midnight, the day's first existing instant.
    static QDateTime nextMidnight(const QDateTime& after, const WidgetCalendar& calendar);
    // The next instant strictly after `after` whose local second is 0.
    static QDateTime nextMinuteBoundary(const QDateTime& after, const WidgetCalendar& calendar);

    WidgetTimelineBuilder() = delete;
};

} // namespace quorva
