/*
 * Covers the messages of ReportError and the JSON form of the report types. The JSON tests tell
 * three cases apart: an unset optional is left out as a key, an empty string is written, and a
 * missing required key makes reading fail. A full report is then written, read and written again.
 */
#include "shared/reports/ReportData.h"
#include "shared/reports/ReportError.h"

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

using namespace quorva;
using namespace quorva::testing;

TEST(ReportError, DescriptionsCarryTheirPayload) {
    EXPECT_EQ(ReportError::renderingFailed("Navigation timeout").errorDescription(),
              "Report rendering failed: Navigation timeout");
    // The payload is appended as it is; if empty, the prefix keeps its colon and space.
    EXPECT_EQ(ReportError::invalidData("").errorDescription(), "Invalid report data: ");
    EXPECT_EQ(ReportError::svgGenerationFailed().errorDescription(), "Failed to generate SVG");
    EXPECT_EQ(ReportError::pngGenerationFailed().errorDescription(), "Failed to generate PNG");
    EXPECT_STREQ(ReportError::invalidData("Failed to encode CSV").what(),
                 "Invalid report data: Failed to encode CSV");
}

TEST(ReportData, OptionalFieldsAreLeftOutAndReadBackAbsent) {
    const ReportRecordItem row{"2025-03-07", "", "#808080", "5m", std::nullopt};
    EXPECT_FALSE(row.toJson().contains("comment"));
    const auto decoded = ReportRecordItem::fromJson(row.toJson());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->comment.has_value());

    // Duration is required, so a row without it gives no value at all instead of a row with an
    // empty text.
    QJsonObject withoutDuration = row.toJson();
    withoutDuration.remove("duration");
    EXPECT_FALSE(ReportRecordItem::fromJson(withoutDuration).has_value());

    const ReportDayTagSegment untagged{std::nullopt, std::nullopt, 1.5};
    // A segment without tag name and colour is reduced to its hours; no null entries are written.
    EXPECT_EQ(untagged.toJson().keys(), QStringList{"hours"});

    const ReportCommentItem imagesOnly{uuid(1), at(berlin(), 2025, 3, 7, 9), std::nullopt, std::nullopt,
                                       "",      {"a.jpg", "b.png"}};
    // The comment of this type is a plain string, not an optional, so an empty one must still
    // appear in the object.
    EXPECT_EQ(imagesOnly.toJson().value("comment"), QJsonValue(""));
}

TEST(ReportData, RoundTripsThroughJson) {
    ReportData data;
    data.title = "Time Report";
    data.dateRange = "Mar 1, 2025 - Mar 2, 2025";
    data.chartData = {{"Work", 2.5, "#112233"}};
    data.records = {{"2025-03-01", "Work", "#112233", "2h 30m", QString("note")}};
    data.totalHours = 2.5;
    // The second day has no hours and no segments, so an empty list has to survive the trip too.
    data.dayItems = {{at(berlin(), 2025, 3, 1), 2.5, {{QString("Work"), QString("#112233"), 2.5}}},
                     {at(berlin(), 2025, 3, 2), 0, {}}};
    data.commentItems = {
        {uuid(7), at(berlin(), 2025, 3, 1, 9), QString("Work"), QString("#112233"), "note", {"x.jpg"}}};

    const auto decoded = ReportData::fromJson(data.toJson());
    ASSERT_TRUE(decoded.has_value());
    // Comparing the two JSON forms covers all written fields at once. The id and the date are also
    // compared as values, since equal JSON alone does not show that they were read back as the
    // right id and instant.
    EXPECT_EQ(decoded->toJson(), data.toJson());
    EXPECT_EQ(decoded->commentItems[0].recordId, uuid(7));
    EXPECT_EQ(decoded->dayItems[0].date, at(berlin(), 2025, 3, 1));
}
