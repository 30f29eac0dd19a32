#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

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

} // namespace
} // namespace quorva
