#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <optional>
#include <vector>

#include "shared/utilities/ZoneDates.h"

namespace quorva {
namespace {

// Instants every 20 minutes over some days around each of the zone's changes in 2024 and 2025, and
// across the epoch, in both orders: every date and day start is the one QDateTime gives.
TEST(ZoneDatesTest, DatesAndDayStartsAreQDateTimesOwnAcrossOffsetChangesInEitherOrder) {
    struct Case {
        const char* zone;
        std::vector<QDate> around;
    };
    const std::vector<QDate> changes{QDate(2024, 3, 10),  QDate(2024, 4, 7),  QDate(2024, 9, 29),
                                     QDate(2024, 10, 6),  QDate(2024, 11, 3), QDate(2025, 3, 30),
                                     QDate(2025, 10, 26), QDate(1970, 1, 1)};
    for (const char* name : {"America/New_York", "Pacific/Auckland", "Australia/Lord_Howe", "Asia/Kolkata",
                             "America/St_Johns", "Europe/Berlin", "UTC"}) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid());
        std::vector<QDateTime> instants;
        for (const QDate& change : changes) {
            const QDateTime from(change.addDays(-2), QTime(0, 0), QTimeZone::utc());
            for (int step = 0; step < 4 * 24 * 3; ++step)
                instants.push_back(from.addSecs(qint64(step) * 20 * 60 + 7));
        }
        for (bool reversed : {false, true}) {
            ZoneDates dates(zone);
            std::vector<QDateTime> ordered = instants;
            if (reversed)
                std::reverse(ordered.begin(), ordered.end());
            for (const QDateTime& instant : ordered) {
                const QDate expected = instant.toTimeZone(zone).date();
                ASSERT_EQ(dates.dateOf(instant), expected) << instant.toString(Qt::ISODate).toStdString();
                ASSERT_EQ(dates.startOfDay(expected), expected.startOfDay(zone));
            }
        }
    }
}

// Wall times every 10 minutes over some days around each change (the skipped and the repeated hour
// included), across the epoch and at the ends of the years a record may use, in both orders and
// after long jumps: each is the instant QDateTime(date, time, zone) gives, or nothing where that is
// invalid.
TEST(ZoneDatesTest, InstantsOfWallTimesAreQDateTimesOwnAcrossOffsetChangesInEitherOrder) {
    const std::vector<QDate> around{QDate(2024, 3, 10),  QDate(2024, 4, 7),  QDate(2024, 9, 29),
                                    QDate(2024, 10, 6),  QDate(2024, 11, 3), QDate(2025, 3, 30),
                                    QDate(2025, 10, 26), QDate(1970, 1, 1),  QDate(1, 1, 2),
                                    QDate(9999, 12, 29), QDate(1916, 5, 1)};
    for (const char* name : {"America/New_York", "Pacific/Auckland", "Australia/Lord_Howe", "Asia/Kolkata",
                             "America/St_Johns", "Europe/Berlin", "UTC", "Pacific/Apia"}) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid());
        std::vector<std::pair<QDate, QTime>> wallTimes;
        for (const QDate& day : around) {
            for (int offset = -2; offset <= 2; ++offset) {
                for (int minute = 0; minute < 24 * 60; minute += 10)
                    wallTimes.emplace_back(day.addDays(offset), QTime(minute / 60, minute % 60, 13));
            }
        }
        for (bool reversed : {false, true}) {
            ZoneDates dates(zone);
            std::vector<std::pair<QDate, QTime>> ordered = wallTimes;
            if (reversed)
                std::reverse(ordered.begin(), ordered.end());
            for (const auto& [date, time] : ordered) {
                const QDateTime expected(date, time, zone);
                const std::optional<QDateTime> instant = dates.instantOf(date, time);
                const std::string shown = (date.toString(Qt::ISODate) + u' ' + time.toString()).toStdString();
                ASSERT_EQ(instant.has_value(), expected.isValid()) << shown;
                if (instant) {
                    ASSERT_EQ(instant->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch()) << shown;
                    ASSERT_EQ(instant->timeSpec(), Qt::UTC) << shown;
                }
            }
        }
    }
}

} // namespace
} // namespace quorva
