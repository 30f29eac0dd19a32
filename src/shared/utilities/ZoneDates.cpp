#include "shared/utilities/ZoneDates.h"

#include <utility>

namespace quorva {

ZoneDates::ZoneDates(QTimeZone timeZone)
    : m_timeZone(std::move(timeZone)), m_hasTransitions(m_timeZone.isValid() && m_timeZone.hasTransitions()) {
}

QDate ZoneDates::dateOf(const QDateTime& instant) {
    if (!instant.isValid() || !m_hasTransitions)
        return instant.toTimeZone(m_timeZone).date();
    const qint64 at = instant.toMSecsSinceEpoch();
    if (at < m_from || at >= m_to) {
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
        // The transition at or before the instant, and the next one after it.
        const QTimeZone::OffsetData before = m_timeZone.previousTransition(utc.addMSecs(1));
        const QTimeZone::OffsetData after = m_timeZone.nextTransition(utc);
        m_from =
            before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        m_to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        m_offsetSeconds = m_timeZone.offsetFromUtc(utc);
        if (at < m_from || at >= m_to) {
            // Not a span the zone's data describe consistently: no reuse.
            m_from = std::numeric_limits<qint64>::max();
            m_to = std::numeric_limits<qint64>::min();
            return instant.toTimeZone(m_timeZone).date();
        }
    }
    constexpr qint64 msecsPerDay = 24 * 60 * 60 * 1000;
    constexpr qint64 julianDayOfEpoch = 2440588;
    const qint64 local = at + qint64(m_offsetSeconds) * 1000;
    // Days since the epoch, rounded down for instants before it.
    const qint64 days = local / msecsPerDay - (local % msecsPerDay < 0 ? 1 : 0);
    return QDate::fromJulianDay(julianDayOfEpoch + days);
}

QDateTime ZoneDates::startOfDay(QDate day) {
    if (day != m_lastDay || !m_lastDayStart.isValid()) {
        m_lastDay = day;
        m_lastDayStart = day.startOfDay(m_timeZone);
    }
    return m_lastDayStart;
}

} // namespace quorva
