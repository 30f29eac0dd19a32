/*
 * Checks the texts made from a duration in seconds against one table, where each row gives the
 * same duration in several formats. A second test feeds in values that don't fit a 64-bit count of
 * seconds, to pin how they are clamped and that the formatters still return text.
 */
#include "shared/utilities/DurationFormatter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorva {
namespace {

struct DurationCase {
    double seconds;
    const char* timer;
    // Also the expected text for csvFormat, which must match hoursMinutesFormat.
    const char* hoursMinutes;
    const char* compact;
    const char* padded;
};

// Names a failing row by its duration, in place of a byte dump of the struct.
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.seconds << " s";
}

class DurationTexts : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTexts, MatchTheTable) {
    const DurationCase& c = GetParam();
    EXPECT_EQ(DurationFormatter::timerFormat(c.seconds), QString::fromUtf8(c.timer));
    EXPECT_EQ(DurationFormatter::hoursMinutesFormat(c.seconds), QString::fromUtf8(c.hoursMinutes));
    EXPECT_EQ(DurationFormatter::csvFormat(c.seconds), QString::fromUtf8(c.hoursMinutes));
    EXPECT_EQ(DurationFormatter::compactFormat(c.seconds), QString::fromUtf8(c.compact));
    EXPECT_EQ(DurationFormatter::paddedMinutesFormat(c.seconds), QString::fromUtf8(c.padded));
}

// Fractions are cut off toward zero, never rounded: 59.9 stays at 59 seconds and -0.7 becomes 0.
// Hours don't wrap into days, so 90061 s, which is 25 × 3600 + 60 + 1, reads 25:01:01. The padded
// form uses two digits for minutes only when hours are shown: "1m" but "1h 01m". For negative
// input each part carries its own sign, so -90 s splits into -1 minute and -30 seconds.
INSTANTIATE_TEST_SUITE_P(Table, DurationTexts,
                         ::testing::Values(DurationCase{0, "00:00:00", "0:00", "0m", "0m"},
                                           DurationCase{59.9, "00:00:59", "0:00", "0m", "0m"},
                                           DurationCase{61, "00:01:01", "0:01", "1m", "1m"},
                                           DurationCase{3599.99, "00:59:59", "0:59", "59m", "59m"},
                                           DurationCase{3600, "01:00:00", "1:00", "1h 0m", "1h 00m"},
                                           DurationCase{3660, "01:01:00", "1:01", "1h 1m", "1h 01m"},
                                           DurationCase{5400, "01:30:00", "1:30", "1h 30m", "1h 30m"},
                                           DurationCase{90061, "25:01:01", "25:01", "25h 1m", "25h 01m"},
                                           DurationCase{360000, "100:00:00", "100:00", "100h 0m", "100h 00m"},
                                           DurationCase{-90, "00:-1:-30", "0:-1", "-1m", "-1m"},
                                           DurationCase{-30, "00:00:-30", "0:00", "0m", "0m"},
                                           DurationCase{-0.7, "00:00:00", "0:00", "0m", "0m"},
                                           DurationCase{-7200, "-2:00:00", "-2:00", "0m", "0m"}));

TEST(DurationTexts, ArgumentsOutsideTheRangeDoNotCrash) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        // The expected clamped count: NaN counts as zero, and values too large either way stop at
        // the nearest qint64 limit. Converting such a double directly would be undefined behaviour
        // in C++.
        qint64 whole;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0}, {inf, std::numeric_limits<qint64>::max()},
        {-inf, std::numeric_limits<qint64>::min()},    {1e30, std::numeric_limits<qint64>::max()},
        {-1e30, std::numeric_limits<qint64>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DurationFormatter::wholeSeconds(c.seconds), c.whole);
        // For these inputs only the presence of text is required, not its wording.
        EXPECT_FALSE(DurationFormatter::timerFormat(c.seconds).isEmpty());
        EXPECT_FALSE(DurationFormatter::compactFormat(c.seconds).isEmpty());
        EXPECT_FALSE(DurationFormatter::paddedMinutesFormat(c.seconds).isEmpty());
        EXPECT_FALSE(DurationFormatter::csvFormat(c.seconds).isEmpty());
    }
    // The largest qint64, 9223372036854775807 s, is 2562047788015215 full hours with 1807 s left
    // over, which is 30 minutes and 7 seconds.
    EXPECT_EQ(DurationFormatter::timerFormat(inf), QStringLiteral("2562047788015215:30:07"));
}

} // namespace
} // namespace quorva
