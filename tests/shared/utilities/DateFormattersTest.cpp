/*
 * Pins the text that the shared date formatters produce and accept, using explicit zones and
 * locales so that results don't depend on the machine. Fixed patterns are tested in both
 * directions: instants to text, import cells to instants, and a round trip through both. Locale
 * styles are only formatted, after being pinned to a locale and a zone. The last test changes the
 * process time zone to show which formatters hold on to a zone and which follow the system, and it
 * depends on the order in which they are first used.
 */
#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/Iso8601Date.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorva {
namespace {

using test::at;
using test::utc;
using test::zone;

const QTimeZone berlin = zone("Europe/Berlin");
// On the January and March dates used here Auckland is at UTC+13 and Berlin at UTC+1, so Auckland
// is twelve hours ahead: 19:03:07 on 5 January in Berlin is 07:03:07 on 6 January there.
const QTimeZone auckland = zone("Pacific/Auckland");

// Numbers are zero-padded to two digits except the year, which is written as it is: year 987 gives
// "987-03-07_140509".
TEST(FixedDatePatterns, FormatVerbatimInTheirZone) {
    const struct {
        const char* label;
        const FixedDateFormat& format;
        QDateTime instant;
        const char* expected;
    } cases[] = {
        {"record file", DateFormatters::recordFilename(), at(berlin, 2025, 1, 5, 9, 3, 7),
         "2025-01-05_090307"},
        {"record file at midnight", DateFormatters::recordFilename(), at(berlin, 2025, 3, 7, 0, 0, 0),
         "2025-03-07_000000"},
        {"record file, small year", DateFormatters::recordFilename(), at(berlin, 987, 3, 7, 14, 5, 9),
         "987-03-07_140509"},
        {"time 24h afternoon", DateFormatters::time24h(), at(berlin, 2025, 3, 7, 14, 5), "14:05"},
        {"time 24h after midnight", DateFormatters::time24h(), at(berlin, 2025, 3, 7, 0, 7), "00:07"},
        {"day number", DateFormatters::dayNumber(), at(berlin, 2025, 3, 3, 12), "03"},
        {"day of month", DateFormatters::dayOfMonth(), at(berlin, 2025, 3, 3, 0, 0), "03"},
        {"toggl", DateFormatters::togglCSV(), at(berlin, 2025, 3, 7, 14, 5, 30), "2025-03-07 14:05:30"},
        {"hey", DateFormatters::heyCSV(), at(berlin, 2025, 3, 7, 14, 5, 30), "2025-03-07 14:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The zone is set explicitly for each case, because the shared formatter would otherwise
        // use the zone it was created with.
        EXPECT_EQ(c.format.withTimeZone(berlin).format(c.instant), QString::fromLatin1(c.expected));
    }
    // The same instant in another zone is another wall-clock time and day.
    EXPECT_EQ(
        DateFormatters::recordFilename().withTimeZone(auckland).format(at(berlin, 2025, 1, 5, 19, 3, 7)),
        QStringLiteral("2025-01-06_070307"));
}

// Parsing is strict: the whole text must match the pattern, with ASCII digits, full digit counts
// and a date and time that exist. Anything else gives no value rather than a corrected or partial
// one, so 30 February doesn't roll over into March.
TEST(FixedDatePatterns, ParseImportCellsAsLocalTime) {
    const struct {
        const char* label;
        const FixedDateFormat& format;
        QTimeZone zone;
        const char* text;
        // An empty optional marks text that must be refused.
        std::optional<QDateTime> expected;
    } cases[] = {
        {"hey", DateFormatters::heyCSV(), berlin, "2025-03-07 14:05", at(berlin, 2025, 3, 7, 14, 5)},
        {"hey in Auckland", DateFormatters::heyCSV(), auckland, "2025-03-07 14:05",
         at(auckland, 2025, 3, 7, 14, 5)},
        {"toggl", DateFormatters::togglCSV(), berlin, "2025-03-07 14:05:30",
         at(berlin, 2025, 3, 7, 14, 5, 30)},
        {"hey with seconds", DateFormatters::heyCSV(), berlin, "2025-03-07 14:05:30", std::nullopt},
        {"toggl without seconds", DateFormatters::togglCSV(), berlin, "2025-03-07 14:05", std::nullopt},
        {"one-digit month", DateFormatters::heyCSV(), berlin, "2025-3-07 14:05", std::nullopt},
        {"two spaces", DateFormatters::heyCSV(), berlin, "2025-03-07  14:05", std::nullopt},
        {"trailing text", DateFormatters::heyCSV(), berlin, "2025-03-07 14:05 ", std::nullopt},
        {"T separator", DateFormatters::heyCSV(), berlin, "2025-03-07T14:05", std::nullopt},
        {"month 13", DateFormatters::heyCSV(), berlin, "2025-13-07 14:05", std::nullopt},
        {"30 February", DateFormatters::heyCSV(), berlin, "2025-02-30 14:05", std::nullopt},
        {"hour 24", DateFormatters::heyCSV(), berlin, "2025-03-07 24:00", std::nullopt},
        {"empty", DateFormatters::togglCSV(), berlin, "", std::nullopt},
        {"arabic-indic digits", DateFormatters::heyCSV(), berlin, "٢٠٢٥-03-07 14:05", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto parsed = c.format.withTimeZone(c.zone).parse(QString::fromUtf8(c.text));
        // Has to be an ASSERT: it leaves the test on a mismatch, so the dereference of c.expected
        // below is reached only when both sides hold a value.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            // QDateTime equality compares the moment in time, so this checks that the cell was
            // read in the zone of the case.
            EXPECT_EQ(*parsed, *c.expected);
        }
    }
}

TEST(FixedDatePatterns, FormatThenParseRoundTripsWholeSeconds) {
    // The pattern has no fraction of a second, so only whole seconds can survive the trip. The
    // clocks go back at 14:00 UTC on 5 April. The first two instants read 01:30 and 03:30 local
    // time, on either side of the repeated hour, whose wall-clock times would be ambiguous to
    // parse. The third is 00:00:01 on 1 January 2025 in Auckland.
    const FixedDateFormat toggl = DateFormatters::togglCSV().withTimeZone(auckland);
    // Around the April 2025 end of daylight time in Auckland, and across a year boundary.
    for (const QDateTime& instant :
         {utc(2025, 4, 5, 12, 30, 0), utc(2025, 4, 5, 15, 30, 0), utc(2024, 12, 31, 11, 0, 1)}) {
        SCOPED_TRACE(Iso8601Date::format(instant).toStdString());
        // A refused parse gives an empty optional, which is unequal to any instant, so it fails
        // here without a separate check.
        EXPECT_EQ(toggl.parse(toggl.format(instant)), instant);
    }
}

TEST(LocaleDateStyles, FollowThePinnedLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDateTime instant = at(berlin, 2025, 3, 7, 14, 5);
    const struct {
        const char* label;
        const LocaleDateFormat& style;
        QLocale locale;
        QTimeZone zone;
        QString expected;
    } cases[] = {
        {"short date en", DateFormatters::shortDate(), english, berlin, QStringLiteral("3/7/2025")},
        {"short date de", DateFormatters::shortDate(), german, berlin, QStringLiteral("7.3.2025")},
        {"short date, day before in LA", DateFormatters::shortDate(), english, zone("America/Los_Angeles"),
         QStringLiteral("3/7/2025")},
        {"month en", DateFormatters::monthName(), english, berlin, QStringLiteral("March")},
        {"month de", DateFormatters::monthName(), german, berlin, QStringLiteral("März")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both the locale and the zone are pinned, since the locale decides the wording and the
        // order of the parts while the zone decides the calendar day.
        EXPECT_EQ(c.style.pinned(c.locale, c.zone).format(instant), c.expected);
    }
    // Early on 1 March in Berlin is still February in Los Angeles.
    EXPECT_EQ(DateFormatters::monthName()
                  .pinned(english, zone("America/Los_Angeles"))
                  .format(at(berlin, 2025, 3, 1, 2)),
              QStringLiteral("February"));
    // Without pinning, the name depends on the system's locale, so the test can only require some
    // text.
    EXPECT_FALSE(DateFormatters::monthName().format(instant).isEmpty());
}

// The shared members are created once per process, so this runs in a fresh child process.
TEST(DateFormattersDeathTest, FixedPatternsKeepTheirZoneWhileStylesFollowTheSystem) {
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // formatters already created by earlier tests aren't carried over into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The order of first use matters. recordFilename and time24h are first used under Auckland
    // time and must still give 8 March 01:00 after the switch. dayNumber must not be touched
    // before the switch: first used under Los Angeles time, where the instant is 04:00 on 7 March,
    // it gives 07 and not 08. shortDate has to match the Los Angeles text and differ from the
    // Auckland one. The changes to TZ stay in the child, which reports through its exit code: 0 if
    // all four checks hold, otherwise 1.
    EXPECT_EXIT(
        {
            setenv("TZ", "Pacific/Auckland", 1);
            const QDateTime instant = utc(2025, 3, 7, 12, 0, 0); // 8 March 01:00 in Auckland
            const bool createdInAuckland =
                DateFormatters::recordFilename().format(instant) == u"2025-03-08_010000" &&
                DateFormatters::time24h().format(instant) == u"01:00";
            setenv("TZ", "America/Los_Angeles", 1);
            const bool keptAuckland =
                DateFormatters::recordFilename().format(instant) == u"2025-03-08_010000" &&
                DateFormatters::time24h().format(instant) == u"01:00";
            const bool laterMemberTakesNewZone = DateFormatters::dayNumber().format(instant) == u"07";
            const QString shortDate = DateFormatters::shortDate().format(instant);
            const bool styleFollows = shortDate == DateFormatters::shortDate()
                                                       .pinned(QLocale::system(), zone("America/Los_Angeles"))
                                                       .format(instant) &&
                                      shortDate != DateFormatters::shortDate()
                                                       .pinned(QLocale::system(), zone("Pacific/Auckland"))
                                                       .format(instant);
            std::exit(createdInAuckland && keptAuckland && laterMemberTakesNewZone && styleFollows ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quorva
