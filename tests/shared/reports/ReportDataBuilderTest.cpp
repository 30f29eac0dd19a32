/*
 * Builds report data from small record lists and checks each part of it: chart, day items, record
 * rows, comment items and total. Records are chosen by their start, the range and the tag
 * selection, and the texts then follow the calendar and zone of the given locale. Most tests go
 * through build(), which fixes the zone to Berlin and the clock to kNow, and take their range from
 * march(). Day items run from oldest to newest while rows and comments run from newest to oldest,
 * so index 1 of the days is 2 March but index 0 of the rows is the latest record.
 */
#include "shared/reports/ReportDataBuilder.h"

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

using namespace quorva;
using namespace quorva::testing;

namespace {

const QDateTime kNow = at(berlin(), 2025, 3, 10, 12);

// A missing tag set means no filter, while an empty set lets no tagged record in. Whether untagged
// records count is decided separately by the second argument.
ReportOptions march(std::optional<QSet<QUuid>> tagIds = std::nullopt, bool includeUntagged = true) {
    return {{at(berlin(), 2025, 3, 1), at(berlin(), 2025, 3, 7, 23, 59, 59)},
            std::move(tagIds),
            includeUntagged,
            "Time Report"};
}

ReportData build(const QList<TimeRecord>& records, const QList<Tag>& tags, const ReportOptions& options) {
    return ReportDataBuilder::build(records, tags, options, usEnglishInBerlin(), [] { return kNow; });
}

const Tag kWork = tag(1, "Work", "#111111");
const Tag kHome = tag(2, "Home", "#222222");

} // namespace

TEST(ReportDataBuilder, EmptyRangeStillListsEveryDay) {
    const ReportData data = build({}, {}, march());
    EXPECT_EQ(data.title, "Time Report");
    EXPECT_EQ(data.dateRange, "Mar 1, 2025 - Mar 7, 2025");
    EXPECT_TRUE(data.chartData.isEmpty());
    EXPECT_TRUE(data.records.isEmpty());
    EXPECT_TRUE(data.commentItems.isEmpty());
    EXPECT_EQ(data.totalHours, 0);
    ASSERT_EQ(data.dayItems.size(), 7);
    for (qsizetype i = 0; i < 7; ++i) {
        // Each day is identified by its local midnight, and days without records are kept with
        // zero hours, so a chart over the days has no gaps.
        EXPECT_EQ(data.dayItems[i].date, at(berlin(), 2025, 3, 1 + static_cast<int>(i)));
        EXPECT_EQ(data.dayItems[i].totalHours, 0);
        EXPECT_TRUE(data.dayItems[i].tagSegments.isEmpty());
    }
}

TEST(ReportDataBuilder, InclusionByStartTimeAndTagSelection) {
    const QUuid missingTag = uuid(999);
    const QList<TimeRecord> records = {
        record(1, at(berlin(), 2025, 2, 28, 23, 59, 59), at(berlin(), 2025, 3, 1, 1),
               kWork.id()), // starts before the range
        record(2, at(berlin(), 2025, 3, 7, 23, 59, 59), at(berlin(), 2025, 3, 8, 1),
               kWork.id()), // at the upper bound
        record(3, at(berlin(), 2025, 3, 2, 9), at(berlin(), 2025, 3, 2, 10), kHome.id()),
        record(4, at(berlin(), 2025, 3, 2, 11), at(berlin(), 2025, 3, 2, 12)), // untagged
        record(5, at(berlin(), 2025, 3, 3, 9), at(berlin(), 2025, 3, 3, 10),
               missingTag), // tag not in the list
    };
    // Applies the filter alone, without building a report, and keeps the input order so that the
    // expected lists can be read against the records above.
    const auto ids = [&](const ReportOptions& options) {
        QList<QUuid> included;
        for (const TimeRecord& r : records) {
            if (ReportDataBuilder::includes(options, r))
                included.append(r.id());
        }
        return included;
    };
    EXPECT_EQ(ids(march()), (QList<QUuid>{uuid(2), uuid(3), uuid(4), uuid(5)}));
    // Record 5 stays: it carries a tag id, and an id that matches no known tag still does not make
    // the record untagged for this filter. Only record 4 drops out.
    EXPECT_EQ(ids(march(std::nullopt, false)), (QList<QUuid>{uuid(2), uuid(3), uuid(5)}));
    // Here just the record without a tag id is left. Record 5 is refused because its id is not in
    // the empty set.
    EXPECT_EQ(ids(march(QSet<QUuid>{}, true)), (QList<QUuid>{uuid(4)}));
    EXPECT_EQ(ids(march(QSet<QUuid>{}, false)), QList<QUuid>{});
    EXPECT_EQ(ids(march(QSet<QUuid>{missingTag}, false)), QList<QUuid>{uuid(5)});
}

TEST(ReportDataBuilder, ChartKeepsTheFiveLargestAndTotalCountsAll) {
    QList<Tag> tags;
    QList<TimeRecord> records;
    for (int i = 0; i < 7; ++i) {
        tags.append(tag(i, QString("T%1").arg(i), QString("#00000%1").arg(i)));
        // Tag Ti gets i + 1 hours, from 1 for T0 to 7 for T6, which adds up to 28.
        records.append(
            record(i, at(berlin(), 2025, 3, 2, 8), at(berlin(), 2025, 3, 2, 8 + i + 1), tags[i].id()));
    }
    const ReportData data = build(records, tags, march());
    // T6 down to T2 remain and make up 25 hours; T1 and T0 are cut from the chart. Their 3 hours
    // still count in the total and in the day, which keeps all seven segments.
    ASSERT_EQ(data.chartData.size(), 5);
    EXPECT_EQ(data.chartData[0].tag, "T6");
    EXPECT_EQ(data.chartData[0].hours, 7);
    EXPECT_EQ(data.chartData[4].tag, "T2");
    EXPECT_EQ(data.totalHours, 28);
    EXPECT_EQ(data.dayItems[1].tagSegments.size(), 7);
    EXPECT_EQ(data.dayItems[1].totalHours, 28);
}

TEST(ReportDataBuilder, MissingTagAndUntaggedAreSeparateUntaggedEntries) {
    const QUuid missingTag = uuid(999);
    const QList<TimeRecord> records = {
        record(1, at(berlin(), 2025, 3, 2, 9), at(berlin(), 2025, 3, 2, 11), missingTag, QString("gone")),
        record(2, at(berlin(), 2025, 3, 2, 12), at(berlin(), 2025, 3, 2, 13)),
    };
    const ReportData data = build(records, {kWork}, march());
    // The two records are not merged, although their label and colour are the same: one is grouped
    // under an unknown tag id, the other under none.
    ASSERT_EQ(data.chartData.size(), 2);
    for (const ReportChartItem& item : data.chartData) {
        EXPECT_EQ(item.tag, "Untagged");
        EXPECT_EQ(item.color, "#808080");
    }
    // Row 1 is the older record, the one with the unknown tag. Rows show an empty name with the
    // grey colour, the chart says "Untagged", and segments and comments leave the field unset.
    EXPECT_EQ(data.records[1].tag, "");
    EXPECT_EQ(data.records[1].tagColor, "#808080");
    EXPECT_FALSE(data.dayItems[1].tagSegments[0].tagName.has_value());
    EXPECT_FALSE(data.commentItems[0].tagColor.has_value());
}

TEST(ReportDataBuilder, RecordRowsNewestFirstWithDurationTexts) {
    // Seconds are cut off, not rounded: 3599 s is 59 full minutes and 7325 s is 2 h 2 min with 5 s
    // dropped. Hours run past 24, and -90 s is cut toward zero to -1 minute.
    const struct {
        int seconds;
        const char* text;
    } rows[] = {{59, "0m"}, {3599, "59m"}, {3600, "1h 0m"}, {7325, "2h 2m"}, {90061, "25h 1m"}, {-90, "-1m"}};
    QList<TimeRecord> records;
    for (int i = 0; i < 6; ++i) {
        // Starts go from 01:00 to 06:00, so record i must appear at row 5 - i.
        const QDateTime start = at(berlin(), 2025, 3, 1, 1 + i);
        records.append(record(i, start, start.addSecs(rows[i].seconds), kWork.id()));
    }
    const ReportData data = build(records, {kWork}, march());
    ASSERT_EQ(data.records.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(data.records[5 - i].duration, rows[i].text);
        EXPECT_EQ(data.records[5 - i].date, "2025-03-01");
        EXPECT_EQ(data.records[5 - i].tag, "Work");
    }
}

TEST(ReportDataBuilder, WholeDurationGoesToTheStartDayAndRunningRecordsRunToNow) {
    const QList<TimeRecord> records = {
        record(1, at(berlin(), 2025, 3, 2, 23, 30), at(berlin(), 2025, 3, 3, 1, 30), kWork.id()),
        record(2, at(berlin(), 2025, 3, 7, 10), std::nullopt,
               kHome.id()), // running until kNow, three days later
    };
    const ReportData data = build(records, {kWork, kHome}, march());
    // The two hours from 23:30 to 01:30 are not split at midnight: all of them belong to 2 March
    // and 3 March stays at zero.
    EXPECT_EQ(data.dayItems[1].totalHours, 2.0);
    EXPECT_EQ(data.dayItems[2].totalHours, 0.0);
    // From 10:00 on 7 March to 12:00 on 10 March is three days and two hours, 74 in all. The range
    // ends on the 7th, but the record is not cut there.
    EXPECT_EQ(data.dayItems[6].totalHours, 74.0);
}

TEST(ReportDataBuilder, DaysFollowTheCalendarAcrossDaylightSavingTime) {
    // Berlin moves its clocks on 30 March 2025: that day is 23 hours long.
    const ReportOptions options{
        {at(berlin(), 2025, 3, 29, 10), at(berlin(), 2025, 3, 31, 9)}, std::nullopt, true, "T"};
    const ReportData data = build({}, {}, options);
    ASSERT_EQ(data.dayItems.size(), 3);
    EXPECT_EQ(data.dayItems[0].date, at(berlin(), 2025, 3, 29));
    EXPECT_EQ(data.dayItems[2].date, at(berlin(), 2025, 3, 31));
}

TEST(ReportDataBuilder, CommentItemsNeedTextOrImages) {
    const QList<TimeRecord> records = {
        record(1, at(berlin(), 2025, 3, 2, 9), at(berlin(), 2025, 3, 2, 10), kWork.id(), QString(" \t ")),
        record(2, at(berlin(), 2025, 3, 2, 10), at(berlin(), 2025, 3, 2, 11), kWork.id(), QString("\n")),
        record(3, at(berlin(), 2025, 3, 2, 11), at(berlin(), 2025, 3, 2, 12), kWork.id(),
               QString("  padded  ")),
        record(4, at(berlin(), 2025, 3, 2, 12), at(berlin(), 2025, 3, 2, 13), std::nullopt, std::nullopt,
               {"a.jpg", "b.png"}),
    };
    const ReportData data = build(records, {kWork}, march());
    // Spaces and tabs alone do not count as text, but a line break does, so only record 1 is left
    // out. Record 4 has no comment and is kept for its images, with an empty string in place of
    // the text.
    ASSERT_EQ(data.commentItems.size(), 3);
    EXPECT_EQ(data.commentItems[0].recordId, uuid(4));
    EXPECT_EQ(data.commentItems[0].comment, "");
    EXPECT_EQ(data.commentItems[0].imageFilenames, (QStringList{"a.jpg", "b.png"}));
    // Trimming only serves the test for emptiness; the comment itself keeps its padding.
    EXPECT_EQ(data.commentItems[1].comment, "  padded  ");
    EXPECT_EQ(data.commentItems[1].tagName, "Work");
    EXPECT_EQ(data.commentItems[2].comment, "\n");
}

TEST(ReportDataBuilder, FirstTagWinsOnRepeatedIds) {
    const Tag first = kWork;
    const Tag second(kWork.id(), "Other", "#999999", at(berlin(), 2025, 1, 1), false);
    const ReportData data =
        build({record(1, at(berlin(), 2025, 3, 2, 9), at(berlin(), 2025, 3, 2, 10), kWork.id())},
              {first, second}, march());
    // A later tag with the same id replaces neither the name nor the colour.
    EXPECT_EQ(data.chartData[0].tag, "Work");
    EXPECT_EQ(data.chartData[0].color, "#111111");
}

TEST(ReportDataBuilder, DisplayTextsFollowTheUserCalendar) {
    const ReportLocale thai(QStringLiteral("th_TH@calendar=buddhist;numbers=thai"), berlin());
    const ReportData data = ReportDataBuilder::build(
        {record(1, at(berlin(), 2025, 3, 2, 9), at(berlin(), 2025, 3, 2, 10))}, {}, march(), thai);
    // The Buddhist calendar is 543 years ahead, so 2025 becomes 2568, and the digits are Thai:
    // 2568-03-02. Dates in the report are texts for people, in contrast to the CSV export.
    EXPECT_EQ(data.records[0].date, QString::fromUtf8("๒๕๖๘-๐๓-๐๒"));
}

// Each row shows the day its record starts on in the user's zone, also for rows on either side of
// a local midnight and across the night the clocks move; here New York, west of UTC.
TEST(ReportDataBuilder, RowDatesAreTheLocalDayOfEachStart) {
    const QTimeZone newYork("America/New_York");
    const ReportLocale locale(QStringLiteral("en_US"), newYork);
    // Several starts fall on another day in UTC: 19:30 on 8 March is 00:30 UTC on the 9th. On 9
    // March the clocks jump from 02:00 to 03:00, so 01:59 and 03:00 are one minute apart, and
    // 20:00 on the 12th is exactly midnight UTC.
    const struct {
        QDateTime start;
        const char* date;
    } rows[] = {
        {test::at(newYork, 2025, 3, 7, 23, 59, 59), "2025-03-07"},
        {test::at(newYork, 2025, 3, 8, 0), "2025-03-08"},
        {test::at(newYork, 2025, 3, 8, 19, 30), "2025-03-08"},
        {test::at(newYork, 2025, 3, 8, 23, 59, 59), "2025-03-08"},
        {test::at(newYork, 2025, 3, 9, 0), "2025-03-09"},
        {test::at(newYork, 2025, 3, 9, 1, 59), "2025-03-09"},
        {test::at(newYork, 2025, 3, 9, 3, 0), "2025-03-09"},
        {test::at(newYork, 2025, 3, 9, 23, 59, 59), "2025-03-09"},
        {test::at(newYork, 2025, 3, 10, 0, 0, 1), "2025-03-10"},
        {test::at(newYork, 2025, 3, 12, 20), "2025-03-12"},
    };
    QList<TimeRecord> records;
    for (int i = 0; i < int(std::size(rows)); ++i)
        records.append(record(i, rows[i].start, rows[i].start.addSecs(60), kWork.id()));
    const ReportOptions options{
        {test::at(newYork, 2025, 3, 1, 0), test::at(newYork, 2025, 3, 31, 23)}, std::nullopt, true, "T"};
    const ReportData data = ReportDataBuilder::build(records, {kWork}, options, locale, [] { return kNow; });
    ASSERT_EQ(data.records.size(), qsizetype(std::size(rows)));
    // The table ascends by start and the report descends, hence the index counted from the end.
    for (int i = 0; i < int(std::size(rows)); ++i)
        EXPECT_EQ(data.records[qsizetype(std::size(rows)) - 1 - i].date, rows[i].date)
            << rows[i].start.toString(Qt::ISODate).toStdString();
}
