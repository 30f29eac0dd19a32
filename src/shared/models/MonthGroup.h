#pragma once

#include "shared/models/DayGroup.h"
#include "shared/models/TimeRecord.h"
#include "shared/utilities/LocaleDateFormat.h"

#include <QList>
#include <QString>
#include <QTimeZone>

namespace quorva {

// One calendar month of the history with its days, newest day first.
class MonthGroup {
public:
    // Keeps `records` as given and builds the day groups from them in `timeZone`.
    MonthGroup(qint64 year, qint64 month, QList<TimeRecord> records,
               QTimeZone timeZone = QTimeZone::systemTimeZone());

    // "2024-3": no leading zeros.
    QString id() const;
    qint64 year() const { return m_year; }
    qint64 month() const { return m_month; }
    const QList<TimeRecord>& records() const { return m_records; }
    const QList<DayGroup>& dayGroups() const { return m_dayGroups; }

    // The month's full name, with " 2024" appended when asked; empty for a month that does not
    // exist. The name follows the user's current locale, unless a month-name format (normally
    // DateFormatters::monthName() pinned to a locale and this group's zone) is given.
    QString periodLabel(bool includeYear) const;
    QString periodLabel(bool includeYear, const LocaleDateFormat& monthName) const;

    friend bool operator==(const MonthGroup& a, const MonthGroup& b) {
        return a.m_year == b.m_year && a.m_month == b.m_month && a.m_records == b.m_records &&
               a.m_dayGroups == b.m_dayGroups;
    }

private:
    static QList<DayGroup> computeDayGroups(const QList<TimeRecord>& records, const QTimeZone& timeZone);

    qint64 m_year;
    qint64 m_month;
    QList<TimeRecord> m_records;
    QTimeZone m_timeZone;
    QList<DayGroup> m_dayGroups;
};

} // namespace quorva
