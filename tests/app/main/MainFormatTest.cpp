/*
 * Exercises the MainFormat helpers with plain values: each call gets its inputs as arguments, the
 * current time included, so the results do not depend on the real clock. Tables of cases cover the
 * timer and text helpers, and single expectations pin the limits of the swipe.
 */
#include <gtest/gtest.h>

#include "../AppTestSupport.h"
#include "app/main/MainFormat.h"
#include "support/Dates.h"

namespace quorva::test {
namespace {

TEST(MainFormat, ElapsedTimerTextIsClampedAtZero) {
    // Hours do not wrap into days: from 09:00 on one day to 10:03:07 on the next is 25 hours, so
    // the text reads "25:03:07".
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

TEST(MainFormat, ErrorToastsClearTheButtonOnlyWithoutDeletionCards) {
    EXPECT_EQ(MainFormat::errorToastBottomPadding(false), 100);
    EXPECT_EQ(MainFormat::errorToastBottomPadding(true), 0);
}

TEST(MainFormat, NewTimerArgumentsTrimOnlyTheTagName) {
    // A comment turns into nullopt only when it is empty. One made of three spaces is kept as it
    // stands, while a tag of three spaces is trimmed to an empty name.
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
    // Opacity stays at 1 up to an offset of 50 and reaches 0 at 100. In between, 80 gives (100 -
    // 80) / 50 = 0.4, and 140 must stay at 0 instead of going negative.
    const struct {
        double offset;
        double opacity;
    } fades[] = {{0, 1}, {30, 1}, {50, 1}, {80, 0.4}, {100, 0}, {140, 0}};
    for (const auto& c : fades)
        EXPECT_NEAR(MainFormat::deletionCardOpacity(c.offset), c.opacity, 1e-9) << c.offset;

    EXPECT_FALSE(MainFormat::swipeConfirmsDeletion(30));
    // An offset of exactly 50 does not confirm yet, matching the last offset at which the card is
    // still fully opaque.
    EXPECT_FALSE(MainFormat::swipeConfirmsDeletion(50));
    EXPECT_TRUE(MainFormat::swipeConfirmsDeletion(80));
    EXPECT_EQ(MainFormat::followedDragOffset(0, 60), 60);
    EXPECT_EQ(MainFormat::followedDragOffset(60, 20), 20);
    // A negative new offset is ignored, not clamped to 0: the card stays at 60.
    EXPECT_EQ(MainFormat::followedDragOffset(60, -15), 60);
}

} // namespace
} // namespace quorva::test
