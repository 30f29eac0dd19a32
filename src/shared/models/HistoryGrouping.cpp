/*
 * Splits a flat list of records into months, newest first, and provides the sort shared by the
 * month and day groupings.
 */
#include "shared/models/HistoryGrouping.h"

#include "shared/utilities/ZoneDates.h"

#include <algorithm>
#include <map>
#include <utility>

namespace quorva {

void sortLatestFirstUnlessSorted(QList<TimeRecord>& records) {
    // Strictly later, so equal starts count as sorted and the stable sort keeps their order.
    const auto later = [](const TimeRecord& a, const TimeRecord& b) { return a.startTime() > b.startTime(); };
    // The lists come mostly in order already; checking costs one comparison a record.
    if (!std::is_sorted(records.cbegin(), records.cend(), later))
        std::stable_sort(records.begin(), records.end(), later);
}

QList<MonthGroup> groupRecordsByMonth(const QList<TimeRecord>& records, const QTimeZone& timeZone) {
    std::map<std::pair<qint64, qint64>, QList<TimeRecord>> byMonth;
    ZoneDates dates(timeZone);
    for (const TimeRecord& record : records) {
        // The zone decides the month: a start at 23:30 UTC on 31 January falls in February at
        // UTC+1.
        const QDate date = dates.dateOf(record.startTime());
        byMonth[{date.year(), date.month()}].append(record);
    }
    QList<MonthGroup> groups;
    groups.reserve(static_cast<qsizetype>(byMonth.size()));
    // Keys ascend by year, then month, so walking backwards gives 2025-1 before 2024-12.
    for (auto it = byMonth.rbegin(); it != byMonth.rend(); ++it) {
        sortLatestFirstUnlessSorted(it->second);
        groups.append(MonthGroup(it->first.first, it->first.second, std::move(it->second), timeZone));
    }
    return groups;
}

} // namespace quorva
