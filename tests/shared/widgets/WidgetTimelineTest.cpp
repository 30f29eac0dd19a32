#include "WidgetTestSupport.h"

#include "shared/widgets/WidgetTimelineBuilder.h"

#include <gtest/gtest.h>

namespace quorva {
namespace {

using namespace test;

WidgetData runningSnapshot() {
    WidgetData data;
    data.runningTimers = {
        WidgetTimer{uuid("11111111-2222-4333-8444-5555555555AA"), utc(2025, 3, 5, 8), {}, {}, {}, {}}};
    data.todayRecordsCount = 3;
    data.todayCompletedDuration = 5400;
    data.lastUpdated = utc(2025, 3, 5, 9);
    return data;
}

TEST(WidgetTimeline, RunningTimersGetOneSlotPerMinuteForAnHour) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    const WidgetData data = runningSnapshot();

    const auto timeline = WidgetTimelineBuilder::timelineSlots(data, at(z, 2025, 3, 5, 10, 15, 30), calendar);

    ASSERT_EQ(timeline.size(), 61);
    EXPECT_EQ(timeline[0].date, at(z, 2025, 3, 5, 10, 15, 30));
    EXPECT_EQ(timeline[1].date, at(z, 2025, 3, 5, 10, 16));
    EXPECT_EQ(timeline[2].date, at(z, 2025, 3, 5, 10, 17));
    EXPECT_EQ(timeline[60].date, at(z, 2025, 3, 5, 11, 15));
    for (const auto& slot : timeline)
        EXPECT_EQ(slot.data, data);
}

TEST(WidgetTimeline, AStartOnAMinuteDoesNotRepeatIt) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    const auto timeline =
        WidgetTimelineBuilder::timelineSlots(runningSnapshot(), at(z, 2025, 3, 5, 10, 15), calendar);
    ASSERT_EQ(timeline.size(), 61);
    EXPECT_EQ(timeline[1].date, at(z, 2025, 3, 5, 10, 16));
}

TEST(WidgetTimeline, SlotsFromMidnightOnCarryTheRolledOverSnapshot) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    const WidgetData data = runningSnapshot();

    const auto timeline = WidgetTimelineBuilder::timelineSlots(data, at(z, 2025, 3, 5, 23, 30, 10), calendar);

    ASSERT_EQ(timeline.size(), 61) << "midnight is one of the minute boundaries";
    EXPECT_EQ(timeline[1].date, at(z, 2025, 3, 5, 23, 31));
    EXPECT_EQ(timeline[60].date, at(z, 2025, 3, 6, 0, 30));
    for (const auto& slot : timeline) {
        const bool afterMidnight = slot.date >= at(z, 2025, 3, 6);
        EXPECT_EQ(slot.data, afterMidnight ? data.rolledOver() : data)
            << slot.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(slot.data.runningTimers, data.runningTimers);
    }
}

TEST(WidgetTimeline, IdleSnapshotGetsNowAndNextMidnight) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    WidgetData data = runningSnapshot();
    data.runningTimers.clear();

    const auto timeline = WidgetTimelineBuilder::timelineSlots(data, at(z, 2025, 3, 5, 14), calendar);

    ASSERT_EQ(timeline.size(), 2);
    EXPECT_EQ(timeline[0], (WidgetTimelineSlot{at(z, 2025, 3, 5, 14), data}));
    EXPECT_EQ(timeline[1], (WidgetTimelineSlot{at(z, 2025, 3, 6), data.rolledOver()}));
}

TEST(WidgetTimeline, MidnightSkippedByDaylightSavingIsTheDaysFirstHour) {
    // Chile's clocks jump from 00:00 to 01:00 on 8 September 2024.
    const WidgetCalendar santiago(zone("America/Santiago"), Qt::Monday);
    const QTimeZone z = santiago.timeZone();
    const QDateTime firstHour = at(z, 2024, 9, 8, 1, 0);
    ASSERT_EQ(firstHour, utc(2024, 9, 8, 4));

    EXPECT_EQ(WidgetTimelineBuilder::nextMidnight(at(z, 2024, 9, 7, 23, 30), santiago), firstHour);

    const auto timeline =
        WidgetTimelineBuilder::timelineSlots(runningSnapshot(), at(z, 2024, 9, 7, 23, 30, 10), santiago);
    ASSERT_EQ(timeline.size(), 61);
    // 23:31 to 23:59 before the jump, then 01:00 onwards: 29 minutes of the old day.
    EXPECT_EQ(timeline[29].date, at(z, 2024, 9, 7, 23, 59));
    EXPECT_EQ(timeline[30].date, firstHour);
    EXPECT_EQ(timeline[29].data.todayRecordsCount, 3);
    EXPECT_EQ(timeline[30].data.todayRecordsCount, 0);
}

TEST(WidgetTimeline, RepeatedHourBeforeMidnightStillEndsAtTheRealMidnight) {
    // On 6 April 2024 Chile's clocks fall back from 00:00 to 23:00, so 23:xx occurs twice.
    const WidgetCalendar santiago(zone("America/Santiago"), Qt::Monday);
    const QTimeZone z = santiago.timeZone();
    const QDateTime midnight = at(z, 2024, 4, 7);
    const QDateTime firstElevenPm = utc(2024, 4, 7, 2);  // 23:00 -03:00
    const QDateTime secondElevenPm = utc(2024, 4, 7, 3); // 23:00 -04:00
    EXPECT_EQ(WidgetTimelineBuilder::nextMidnight(firstElevenPm, santiago), midnight);
    EXPECT_EQ(WidgetTimelineBuilder::nextMidnight(secondElevenPm, santiago), midnight);
    EXPECT_EQ(midnight, utc(2024, 4, 7, 4));
    EXPECT_EQ(WidgetTimelineBuilder::nextMidnight(midnight, santiago), at(z, 2024, 4, 8));
}

TEST(WidgetTimeline, MinuteBoundaryIsStrictlyLater) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    EXPECT_EQ(WidgetTimelineBuilder::nextMinuteBoundary(at(z, 2025, 3, 5, 10, 15), calendar),
              at(z, 2025, 3, 5, 10, 16));
    EXPECT_EQ(
        WidgetTimelineBuilder::nextMinuteBoundary(at(z, 2025, 3, 5, 10, 15, 59).addMSecs(999), calendar),
        at(z, 2025, 3, 5, 10, 16));
    // India is 5:30 ahead: its minutes are still whole minutes of UTC, its hours are not.
    const WidgetCalendar kolkata(zone("Asia/Kolkata"), Qt::Monday);
    EXPECT_EQ(WidgetTimelineBuilder::nextMinuteBoundary(utc(2025, 3, 5, 4, 29, 40), kolkata),
              utc(2025, 3, 5, 4, 30));
    EXPECT_EQ(WidgetTimelineBuilder::nextMidnight(utc(2025, 3, 5, 4, 29, 40), kolkata),
              utc(2025, 3, 5, 18, 30));
}

} // namespace
} // namespace quorva
