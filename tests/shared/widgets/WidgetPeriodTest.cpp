#include "WidgetTestSupport.h"

#include "shared/widgets/WidgetData.h"
#include "shared/widgets/WidgetPeriod.h"
#include "shared/widgets/WidgetPeriodSummary.h"

#include <gtest/gtest.h>

namespace quorva {

void PrintTo(const WidgetPeriodSummary::Row& row, std::ostream* os) {
    *os << row.id.toStdString() << " " << row.name.toStdString() << " " << row.duration;
}

namespace {

using namespace test;
using Row = WidgetPeriodSummary::Row;

const QUuid workId = uuid("6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01");
const QUuid homeId = uuid("0A9B8C7D-6E5F-4A3B-8C2D-1E0F9A8B7C02");
const QUuid goneId = uuid("F0000000-0000-4000-8000-000000000001");

QUuid rid(int n) {
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// --- periods and their intervals ---

TEST(WidgetPeriodCases, RawValuesTitlesAndOrder) {
    const QList<WidgetPeriod> all = WidgetPeriod::allCases();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].rawValue(), QStringLiteral("today"));
    EXPECT_EQ(all[1].title(), QStringLiteral("This Week"));
    EXPECT_EQ(all[2].title(), QStringLiteral("This Month"));
    EXPECT_EQ(WidgetPeriod::fromRawValue(QStringLiteral("thisWeek")), WidgetPeriod::thisWeek);
    EXPECT_FALSE(WidgetPeriod::fromRawValue(QStringLiteral("Today")).has_value());
    EXPECT_FALSE(WidgetPeriod::fromRawValue(QStringLiteral("This Week")).has_value());
}

struct IntervalCase {
    const char* label;
    const char* zoneId;
    Qt::DayOfWeek firstWeekday;
    WidgetPeriod period;
    QDateTime (*moment)(const QTimeZone&);
    QDateTime (*start)(const QTimeZone&);
    QDateTime (*end)(const QTimeZone&);
};

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.label;
}

class WidgetPeriodInterval : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(WidgetPeriodInterval, RunsFromTheFirstInstantToTheNextUnitsFirstInstant) {
    const IntervalCase& c = GetParam();
    const WidgetCalendar calendar(zone(c.zoneId), c.firstWeekday);
    const QTimeZone tz = calendar.timeZone();
    const WidgetPeriod::Interval interval = c.period.interval(c.moment(tz), calendar);
    EXPECT_EQ(interval.start, c.start(tz));
    EXPECT_EQ(interval.end, c.end(tz));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetPeriodInterval,
    ::testing::Values(
        IntervalCase{"today", "Europe/Berlin", Qt::Monday, WidgetPeriod::today,
                     [](const QTimeZone& z) { return at(z, 2025, 3, 5, 14, 0); },
                     [](const QTimeZone& z) { return at(z, 2025, 3, 5); },
                     [](const QTimeZone& z) { return at(z, 2025, 3, 6); }},
        IntervalCase{"sunday_in_a_monday_week", "Europe/Berlin", Qt::Monday, WidgetPeriod::thisWeek,
                     [](const QTimeZone& z) { return at(z, 2025, 3, 9, 12, 0); },
                     [](const QTimeZone& z) { return at(z, 2025, 3, 3); },
                     [](const QTimeZone& z) { return at(z, 2025, 3, 10); }},
        IntervalCase{"sunday_in_a_sunday_week", "America/New_York", Qt::Sunday, WidgetPeriod::thisWeek,
                     [](const QTimeZone& z) { return at(z, 2025, 3, 9, 12, 0); },
                     [](const QTimeZone& z) { return at(z, 2025, 3, 9); },
                     [](const QTimeZone& z) { return at(z, 2025, 3, 16); }},
        IntervalCase{"month", "Europe/Berlin", Qt::Monday, WidgetPeriod::thisMonth,
                     [](const QTimeZone& z) { return at(z, 2025, 2, 28, 23, 59); },
                     [](const QTimeZone& z) { return at(z, 2025, 2, 1); },
                     [](const QTimeZone& z) { return at(z, 2025, 3, 1); }},
        // Chile skips from 00:00 to 01:00 on 8 September 2024: that day has 23 hours.
        IntervalCase{"day_whose_midnight_is_skipped", "America/Santiago", Qt::Monday, WidgetPeriod::today,
                     [](const QTimeZone& z) { return at(z, 2024, 9, 8, 10, 0); },
                     [](const QTimeZone& z) { return at(z, 2024, 9, 8, 1, 0); },
                     [](const QTimeZone& z) { return at(z, 2024, 9, 9); }},
        // ...and turns 00:00 on 7 April 2024 back to 23:00 of the 6th: that day has 25 hours.
        IntervalCase{"day_with_a_repeated_hour", "America/Santiago", Qt::Monday, WidgetPeriod::today,
                     [](const QTimeZone& z) { return at(z, 2024, 4, 6, 12, 0); },
                     [](const QTimeZone& z) { return at(z, 2024, 4, 6); },
                     [](const QTimeZone& z) { return at(z, 2024, 4, 7); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WidgetPeriodInterval, DaysAroundDaylightSavingChangesHaveTheirRealLength) {
    const WidgetCalendar santiago(zone("America/Santiago"), Qt::Monday);
    const auto hours = [&](const QDateTime& moment) {
        const auto interval = WidgetPeriod(WidgetPeriod::today).interval(moment, santiago);
        return interval.start.secsTo(interval.end) / 3600;
    };
    EXPECT_EQ(hours(at(santiago.timeZone(), 2024, 9, 8, 10)), 23);
    EXPECT_EQ(hours(at(santiago.timeZone(), 2024, 4, 6, 10)), 25);
}

TEST(WidgetPeriodWindow, CoversTheWeekReachingIntoThePreviousMonth) {
    // May 2025 begins on a Thursday; its first week began on Monday 28 April.
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    EXPECT_EQ(WidgetPeriod::earliestStart(at(z, 2025, 5, 2, 9), calendar), at(z, 2025, 4, 28));
    EXPECT_EQ(WidgetPeriod::latestEnd(at(z, 2025, 5, 2, 9), calendar), at(z, 2025, 6, 1));
    // The last week of May runs into June.
    EXPECT_EQ(WidgetPeriod::earliestStart(at(z, 2025, 5, 30, 9), calendar), at(z, 2025, 5, 1));
    EXPECT_EQ(WidgetPeriod::latestEnd(at(z, 2025, 5, 30, 9), calendar), at(z, 2025, 6, 2));
}

// --- daily totals ---

TEST(WidgetDailyTotals, SumsCompletedRecordsPerStartDayAndTagInOrder) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    const QList<TimeRecord> records{
        record(rid(1), at(z, 2025, 3, 4, 9), at(z, 2025, 3, 4, 10), workId),
        record(rid(2), at(z, 2025, 3, 3, 23), at(z, 2025, 3, 4, 1), homeId), // counts whole on the 3rd
        record(rid(3), at(z, 2025, 3, 4, 11), at(z, 2025, 3, 4, 11, 30), workId),
        record(rid(4), at(z, 2025, 3, 4, 12), std::nullopt, workId),      // running: nothing
        record(rid(5), at(z, 2025, 3, 4, 13), at(z, 2025, 3, 4, 13, 15)), // untagged
        record(rid(6), at(z, 2025, 3, 4, 14), at(z, 2025, 3, 4, 14, 20), homeId),
    };

    const QList<WidgetDayTotal> totals = WidgetData::dailyTotalsFrom(records, calendar);

    const QList<WidgetDayTotal> expected{
        {at(z, 2025, 3, 3), homeId, 7200},
        {at(z, 2025, 3, 4), std::nullopt, 900},
        // 0A9B... sorts before 6F1C...
        {at(z, 2025, 3, 4), homeId, 1200},
        {at(z, 2025, 3, 4), workId, 5400},
    };
    EXPECT_EQ(totals, expected);
}

TEST(WidgetDailyTotals, ADayWithoutMidnightStartsAtItsFirstHour) {
    const WidgetCalendar santiago(zone("America/Santiago"), Qt::Monday);
    const QTimeZone z = santiago.timeZone();
    const QList<WidgetDayTotal> totals = WidgetData::dailyTotalsFrom(
        {record(rid(1), at(z, 2024, 9, 8, 1, 30), at(z, 2024, 9, 8, 2, 0))}, santiago);
    ASSERT_EQ(totals.size(), 1);
    EXPECT_EQ(totals[0].day, at(z, 2024, 9, 8, 1, 0));
    EXPECT_EQ(totals[0].day, utc(2024, 9, 8, 4));
}

// --- summaries ---

WidgetData summarySnapshot(const QTimeZone& z) {
    WidgetData data;
    data.summaryTags = {WidgetTag{workId, QStringLiteral("Work"), QStringLiteral("#111111")},
                        WidgetTag{workId, QStringLiteral("Shadow"), QStringLiteral("#999999")},
                        WidgetTag{homeId, QStringLiteral("Home"), QStringLiteral("#222222")}};
    data.dailyTotals = {
        {at(z, 2025, 3, 3), workId, 3600}, // Monday: this week, this month
        {at(z, 2025, 3, 5), workId, 1800}, // today
        {at(z, 2025, 3, 5), std::nullopt, 600}, {at(z, 2025, 3, 5), goneId, 60},
        {at(z, 2025, 3, 6), homeId, 999},   // exactly at the end of today: outside it
        {at(z, 2025, 2, 28), homeId, 7200}, // last month
    };
    return data;
}

TEST(WidgetSummary, TodayTakesTheDaysTotalsAndNamesEveryRow) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    const WidgetPeriodSummary summary =
        summarySnapshot(z).summary(WidgetPeriod::today, at(z, 2025, 3, 5, 10), calendar);
    const QList<Row> expected{
        Row{QStringLiteral("6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01"), QStringLiteral("Work"),
            QStringLiteral("#111111"), 1800},
        Row{QStringLiteral("untagged"), QStringLiteral("Untagged"), std::nullopt, 600},
        Row{QStringLiteral("F0000000-0000-4000-8000-000000000001"), QStringLiteral("Unknown tag"),
            std::nullopt, 60},
    };
    EXPECT_EQ(summary.rows(), expected);
    EXPECT_EQ(summary.total(), 2460);
}

TEST(WidgetSummary, WeekAndMonthIncludeTheirFirstInstantAndExcludeTheirEnd) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    const WidgetData data = summarySnapshot(z);
    EXPECT_EQ(data.summary(WidgetPeriod::thisWeek, at(z, 2025, 3, 5, 10), calendar).total(),
              3600 + 1800 + 600 + 60 + 999);
    EXPECT_EQ(data.summary(WidgetPeriod::thisMonth, at(z, 2025, 3, 5, 10), calendar).total(),
              3600 + 1800 + 600 + 60 + 999);
    EXPECT_EQ(data.summary(WidgetPeriod::thisMonth, at(z, 2025, 2, 10), calendar).total(), 7200);
}

TEST(WidgetSummary, RunningTimersCountOnlyWhenTheyStartedInsideThePeriod) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    WidgetData data;
    // Wednesday 21:00 until Thursday 10:00.
    data.runningTimers = {WidgetTimer{rid(1), at(z, 2025, 3, 5, 21), std::nullopt, {}, {}, {}}};
    const QDateTime tenAm = at(z, 2025, 3, 6, 10);

    EXPECT_TRUE(data.summary(WidgetPeriod::today, tenAm, calendar).rows().isEmpty());
    EXPECT_EQ(data.todayTotal(tenAm, calendar), 10 * 3600);
    EXPECT_EQ(data.summary(WidgetPeriod::thisWeek, tenAm, calendar).total(), 13 * 3600);
}

TEST(WidgetSummary, EqualDurationsAreOrderedByNameIgnoringCase) {
    const WidgetCalendar calendar = berlinMonday();
    const QTimeZone z = calendar.timeZone();
    const QUuid alpha = uuid("FFFFFFFF-0000-4000-8000-000000000001");
    const QUuid beta = uuid("00000000-0000-4000-8000-0000000000B0");
    WidgetData data;
    data.summaryTags = {WidgetTag{beta, QStringLiteral("beta"), QStringLiteral("#000000")},
                        WidgetTag{alpha, QStringLiteral("Alpha"), QStringLiteral("#000000")}};
    data.dailyTotals = {
        {at(z, 2025, 3, 5), beta, 60}, {at(z, 2025, 3, 5), alpha, 60}, {at(z, 2025, 3, 5), std::nullopt, 30}};
    const auto rows = data.summary(WidgetPeriod::today, at(z, 2025, 3, 5, 12), calendar).rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(rows[1].name, QStringLiteral("beta"));
    EXPECT_EQ(rows[2].name, QStringLiteral("Untagged"));
}

// --- folding rows ---

WidgetPeriodSummary fourRows() {
    QList<Row> rows;
    int n = 0;
    for (double seconds : {50.0, 40.0, 30.0, 20.0})
        rows.append(
            Row{QString::number(++n), QStringLiteral("Tag %1").arg(n), QStringLiteral("#000000"), seconds});
    return WidgetPeriodSummary(140, rows);
}

TEST(WidgetSummaryRows, FoldTheTailIntoOther) {
    const WidgetPeriodSummary summary = fourRows();
    EXPECT_EQ(summary.rows(4), summary.rows());
    EXPECT_EQ(summary.rows(10), summary.rows());

    const QList<Row> three = summary.rows(3);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].duration, 50);
    EXPECT_EQ(three[1].duration, 40);
    EXPECT_EQ(three[2], (Row{QStringLiteral("other"), QStringLiteral("Other"), std::nullopt, 50}));

    const QList<Row> one = summary.rows(1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], (Row{QStringLiteral("other"), QStringLiteral("Other"), std::nullopt, 140}));

    EXPECT_TRUE(summary.rows(0).isEmpty());
    EXPECT_TRUE(summary.rows(-3).isEmpty());
}

} // namespace
} // namespace quorva
