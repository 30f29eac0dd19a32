#pragma once

#include "shared/models/TimeRecord.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace quorva {

// One day of the history: the records that started on it, newest first.
class DayGroup {
public:
    // `date` is the first instant of the day in `timeZone`; the zone is kept for the label.
    DayGroup(QDateTime date, QList<TimeRecord> records, QTimeZone timeZone = QTimeZone::systemTimeZone());

    const QDateTime& id() const { return m_date; }
    const QDateTime& date() const { return m_date; }
    const QList<TimeRecord>& records() const { return m_records; }
    const QTimeZone& timeZone() const { return m_timeZone; }

    // The day of the month as two digits, in the zone the day was computed in: "05".
    QString dayLabel() const;

    friend bool operator==(const DayGroup& a, const DayGroup& b) {
        return a.m_date == b.m_date && a.m_records == b.m_records;
    }

private:
    QDateTime m_date;
    QList<TimeRecord> m_records;
    QTimeZone m_timeZone;
};

} // namespace quorva
