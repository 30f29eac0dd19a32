#include "app/state/Housekeeping.h"

#include <algorithm>

namespace quorva {

Housekeeping::Housekeeping(std::shared_ptr<Clock> clock, std::chrono::milliseconds longestWait,
                           NextDue nextDue, Tick tick, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_longestWait(longestWait), m_nextDue(std::move(nextDue)),
      m_tick(std::move(tick)) {}

Housekeeping::~Housekeeping() {
    m_timer.reset();
    m_retiredTimer.reset();
}

void Housekeeping::reschedule() {
    const std::optional<QDateTime> due = m_nextDue();
    if (due == m_due && (m_timer || !due))
        return;
    m_due = due;
    ++m_generation;
    m_timer.reset();
    if (!due)
        return;
    const qint64 untilDue = std::clamp<qint64>(m_clock->now().msecsTo(*due), 1, m_longestWait.count());
    m_timer = m_clock->startRepeating(std::chrono::milliseconds(untilDue),
                                      // The timer is released with this object, so `this` is alive
                                      // whenever it fires.
                                      [this, generation = m_generation] { wake(generation); });
}

void Housekeeping::wake(quint64 generation) {
    // A retired timer may still tick before it is released.
    if (generation != m_generation)
        return;
    // A timer is not released inside its own tick, which its closure runs: it is retired, and
    // released once the tick is over.
    m_retiredTimer = std::move(m_timer);
    QMetaObject::invokeMethod(
        this, [this] { m_retiredTimer.reset(); }, Qt::QueuedConnection);
    m_due.reset();
    ++m_generation;
    m_tick(m_clock->now());
    // Also when nothing ended (the wall clock was set back), the next moment is worked out afresh.
    reschedule();
}

} // namespace quorva
