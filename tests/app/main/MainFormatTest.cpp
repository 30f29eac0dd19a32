#include <gtest/gtest.h>

#include <limits>

#include "../AppTestSupport.h"
#include "app/main/MainFormat.h"
#include "support/Dates.h"
#include "support/Records.h"

namespace quorva::test {
namespace {

TimeRecord record(QDateTime start, std::optional<QDateTime> end, std::optional<QString> comment = {},
                  QStringList images = {}, std::optional<QUuid> tagId = {}) {
    return RecordBuilder(start, end).tagged(tagId).commented(comment).withImages(images);
}

TEST(MainFormat, TimeRangeShowsClockTimesOnly) {
    const struct {
        QDateTime start;
        std::optional<QDateTime> end;
        const char* zone;
        QString expected;
    } cases[] = {
        {utc(2025, 3, 7, 23, 30), utc(2025, 3, 8, 1, 15), "UTC", QStringLiteral("23:30 — 01:15")},
        {utc(2025, 3, 7, 9, 5), std::nullopt, "UTC", QStringLiteral("09:05 — now")},
        {utc(2025, 3, 7, 8, 0), utc(2025, 3, 7, 9, 45, 59), "Europe/Berlin", QStringLiteral("09:00 — 10:45")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFormat::timeRangeText(record(c.start, c.end), QTimeZone(c.zone)), c.expected);
}

TEST(MainFormat, ElapsedTimerTextIsClampedAtZero) {
    const struct {
        QDateTime start;
        QDateTime now;
        QString expected;
    } cases[] = {
        {utc(2025, 3, 7, 9, 0), utc(2025, 3, 7, 9, 0, 59), QStringLiteral("00:00:59")},
        {utc(2025, 3, 7, 9, 0), utc(2025, 3, 7, 10, 2, 3), QStringLiteral("01:02:03")},
        {utc(2025, 3, 6, 9, 0), utc(2025, 3, 7, 10, 3, 7), QStringLiteral("25:03:07")},
        // A start ahead of the clock (another machine, an edited start) must not read "00:-1:-30".
        {utc(2025, 3, 7, 9, 1, 30), utc(2025, 3, 7, 9, 0), QStringLiteral("00:00:00")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFormat::elapsedTimerText(c.start, c.now), c.expected);
}

TEST(MainFormat, ThumbnailSlotsShowFiveAndCountTheRest) {
    const struct {
        qsizetype images;
        MainFormat::ThumbnailSlots expected;
    } cases[] = {{0, {0, {}}}, {3, {3, {}}}, {5, {5, {}}}, {6, {5, "+1"}}, {8, {5, "+3"}}};
    for (const auto& c : cases)
        EXPECT_EQ(MainFormat::thumbnailSlots(c.images), c.expected) << c.images;
}

TEST(MainFormat, SecondRowNeedsAnImageOrAComment) {
    const struct {
        std::optional<QString> comment;
        QStringList images;
        bool expected;
    } cases[] = {
        {std::nullopt, {}, false},
        {QString(), {}, false},
        {QStringLiteral("   "), {}, true},
        {QStringLiteral("notes"), {}, true},
        {std::nullopt, {QStringLiteral("a.jpg")}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFormat::hasSecondRow(
                      record(utc(2025, 3, 7, 9, 0), utc(2025, 3, 7, 10, 0), c.comment, c.images)),
                  c.expected);
}

TEST(MainFormat, DisplayedTagIsNoneForUntaggedAndUnknownTags) {
    const Tag archived(QUuid::createUuid(), QStringLiteral("Old"), QStringLiteral("#336699"),
                       utc(2025, 3, 1, 0, 0), true);
    const QHash<QUuid, Tag> tags{{archived.id(), archived}};
    EXPECT_FALSE(MainFormat::displayedTag(record(utc(2025, 3, 7, 9, 0), std::nullopt), tags));
    EXPECT_FALSE(MainFormat::displayedTag(
        record(utc(2025, 3, 7, 9, 0), std::nullopt, {}, {}, QUuid::createUuid()), tags));
    const auto shown =
        MainFormat::displayedTag(record(utc(2025, 3, 7, 9, 0), std::nullopt, {}, {}, archived.id()), tags);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name(), QStringLiteral("Old"));
}

TEST(MainFormat, ErrorToastsClearTheButtonOnlyWithoutDeletionCards) {
    EXPECT_EQ(MainFormat::errorToastBottomPadding(false), 100);
    EXPECT_EQ(MainFormat::errorToastBottomPadding(true), 0);
}

TEST(MainFormat, EditorSheetWidthFollowsTheWindow) {
    const double none = 0;
    const struct {
        double window;
        MainFormat::WidthBounds expected;
    } cases[] = {{1000, {640, 800}}, {700, {640, 700}}, {500, {500, 500}}, {none, {640, 800}}};
    for (const auto& c : cases)
        EXPECT_EQ(MainFormat::editorSheetWidthBounds(c.window), c.expected) << c.window;

    const MainFormat::WidthBounds bounds{640, 800};
    EXPECT_EQ(MainFormat::fittedWidth(700, bounds), 700);
    EXPECT_EQ(MainFormat::fittedWidth(300, bounds), 640);
    EXPECT_EQ(MainFormat::fittedWidth(1200, bounds), 800);
    EXPECT_EQ(MainFormat::fittedWidth(300, {700, 500}), 500);
}

TEST(MainFormat, FormSheetsStayWithinTheWindow) {
    EXPECT_EQ(MainFormat::formSheetWidth(std::nullopt, 700), 700);
    EXPECT_EQ(MainFormat::formSheetWidth(900, 700), 700);
    EXPECT_EQ(MainFormat::formSheetWidth(500, 700), 500);
    EXPECT_EQ(MainFormat::formSheetWidth(std::nullopt, 0), std::numeric_limits<double>::infinity());
}

TEST(MainFormat, EditorSheetHeightIsCappedAtTheWindow) {
    EXPECT_EQ(MainFormat::editorSheetHeight(200, 600), 200);
    EXPECT_EQ(MainFormat::editorSheetHeight(1400, 600), 600);
    EXPECT_EQ(MainFormat::editorSheetHeight(450, 0), 450);
}

TEST(MainFormat, NewTimerArgumentsTrimOnlyTheTagName) {
    const struct {
        QString tag;
        QString comment;
        MainFormat::NewTimerArguments expected;
    } cases[] = {
        {{}, {}, {{}, std::nullopt}},
        {QStringLiteral("Work "), {}, {QStringLiteral("Work"), std::nullopt}},
        {QStringLiteral("\tDeep work\n"),
         QStringLiteral(" notes "),
         {QStringLiteral("Deep work"), " notes "}},
        {QStringLiteral("   "), QStringLiteral("   "), {{}, QStringLiteral("   ")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFormat::newTimerArguments(c.tag, c.comment), c.expected) << c.tag.toStdString();
}

TEST(MainFormat, DeletionCardSwipe) {
    const struct {
        double offset;
        double opacity;
    } fades[] = {{0, 1}, {30, 1}, {50, 1}, {80, 0.4}, {100, 0}, {140, 0}};
    for (const auto& c : fades)
        EXPECT_NEAR(MainFormat::deletionCardOpacity(c.offset), c.opacity, 1e-9) << c.offset;

    EXPECT_FALSE(MainFormat::swipeConfirmsDeletion(30));
    EXPECT_FALSE(MainFormat::swipeConfirmsDeletion(50));
    EXPECT_TRUE(MainFormat::swipeConfirmsDeletion(80));
    EXPECT_EQ(MainFormat::followedDragOffset(0, 60), 60);
    EXPECT_EQ(MainFormat::followedDragOffset(60, 20), 20);
    EXPECT_EQ(MainFormat::followedDragOffset(60, -15), 60);
}

} // namespace
} // namespace quorva::test
