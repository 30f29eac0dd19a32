#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <limits>
#include <optional>

namespace quorva {

// The dates of many instants in one time zone. The zone's offset is looked up once for each span
// between two of its transitions, so a long run of instants in order (years of records) costs a few
// lookups instead of one each. The dates are those QDateTime::toTimeZone gives.
class ZoneDates {
public:
    explicit ZoneDates(QTimeZone timeZone);

    QDate dateOf(const QDateTime& instant);
    // The instant a wall time of the zone names, in UTC: what QDateTime(date, time, zone) gives,
    // nothing where that is invalid. Away from the zone's transitions it is worked out from the span's
    // offset; near one, and in a zone without transitions, it is QDateTime's own answer.
    std::optional<QDateTime> instantOf(QDate date, QTime time);
    // The first instant of the day in the zone, as QDate::startOfDay gives it; the last day asked
    // for is remembered.
    QDateTime startOfDay(QDate day);

private:
    // Makes the span the instant lies in the one remembered; false where the zone's data describe no
    // consistent span around it.
    bool lookUpSpan(qint64 atMSecs);

    QTimeZone m_timeZone;
    bool m_hasTransitions = false;
    // The offset holds from m_from (included) to m_to (excluded), in milliseconds since the epoch.
    qint64 m_from = std::numeric_limits<qint64>::max();
    qint64 m_to = std::numeric_limits<qint64>::min();
    int m_offsetSeconds = 0;
    QDate m_lastDay;
    QDateTime m_lastDayStart;
};

} // namespace quorva
