/*
 * Holds the records of one month, splits them into days when constructed, and makes the month's
 * label. Days are computed in the group's own zone, and the label is formatted in that zone too,
 * so both agree on where a day begins.
 */
#include "shared/models/MonthGroup.h"

#include "shared/models/HistoryGrouping.h"
#include "shared/utilities/DateFormatters.h"
#include "shared/utilities/ZoneDates.h"

#include <algorithm>
#include <limits>
#include <map>

namespace quorva {

// The days are computed from the members, since the parameters have been moved from; m_dayGroups
// must therefore be declared after m_records and m_timeZone.
MonthGroup::MonthGroup(qint64 year, qint64 month, QList<TimeRecord> records, QTimeZone timeZone)
    : m_year(year), m_month(month), m_records(std::move(records)), m_timeZone(std::move(timeZone)),
      m_dayGroups(computeDayGroups(m_records, m_timeZone)) {}

// The month is not padded: March 2025 gives "2025-3", which sorts after "2025-10" as text.
QString MonthGroup::id() const {
    return QString::number(m_year) + u'-' + QString::number(m_month);
}

QString MonthGroup::periodLabel(bool includeYear) const {
    // The first day must be named in the zone it was computed in, or a group built for another
    // zone could be labelled with the previous month.
    const LocaleDateFormat& shared = DateFormatters::monthName();
    if (m_timeZone == QTimeZone::systemTimeZone())
        return periodLabel(includeYear, shared);
    return periodLabel(includeYear, shared.withTimeZone(m_timeZone));
}

QString MonthGroup::periodLabel(bool includeYear, const LocaleDateFormat& monthName) const {
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    constexpr qint64 intMin = std::numeric_limits<int>::min();
    // Checked before the casts to int below, which could otherwise turn an oversized year into a
    // different, valid one.
    if (m_year < intMin || m_year > intMax || m_month < 1 || m_month > 12)
        return QString();
    const QDate first(static_cast<int>(m_year), static_cast<int>(m_month), 1);
    // Catches what the range check lets through, such as year 0, which QDate does not have.
    if (!first.isValid())
        return QString();
    QString label = monthName.format(first.startOfDay(m_timeZone));
    if (includeYear)
        label += u' ' + QString::number(m_year);
    return label;
}

QList<DayGroup> MonthGroup::computeDayGroups(const QList<TimeRecord>& records, const QTimeZone& timeZone) {
    // Keyed by the day's first instant; the map keeps days apart and ordered.
    std::map<qint64, QList<TimeRecord>> byDay;
    ZoneDates dates(timeZone);
    // Records of one local day share its first instant as key, whatever their time of day.
    for (const TimeRecord& record : records)
        byDay[dates.startOfDay(dates.dateOf(record.startTime())).toMSecsSinceEpoch()].append(record);
    QList<DayGroup> groups;
    groups.reserve(static_cast<qsizetype>(byDay.size()));
    // The keys ascend in time, so the backward walk puts the newest day first.
    for (auto it = byDay.rbegin(); it != byDay.rend(); ++it) {
        sortLatestFirstUnlessSorted(it->second);
        groups.append(
            DayGroup(QDateTime::fromMSecsSinceEpoch(it->first, timeZone), std::move(it->second), timeZone));
    }
    return groups;
}

} // namespace quorva
