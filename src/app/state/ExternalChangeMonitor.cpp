#include "app/state/ExternalChangeMonitor.h"

namespace quorva {

std::shared_ptr<ExternalChangeMonitor> ExternalChangeMonitor::create(Probe probe, Reaction onChange,
                                                                     std::shared_ptr<Clock> clock) {
    return std::shared_ptr<ExternalChangeMonitor>(
        new ExternalChangeMonitor(std::move(probe), std::move(onChange), std::move(clock)));
}

ExternalChangeMonitor::ExternalChangeMonitor(Probe probe, Reaction onChange, std::shared_ptr<Clock> clock)
    : m_probe(std::move(probe)), m_onChange(std::move(onChange)), m_clock(std::move(clock)) {}

void ExternalChangeMonitor::setCadence(Cadence cadence) {
    if (cadence == m_currentCadence)
        return;
    m_currentCadence = cadence;
    restartPolling();
}

void ExternalChangeMonitor::setChangesAnnounced(bool announced) {
    if (announced == m_changesAnnounced)
        return;
    m_changesAnnounced = announced;
    // Only the poll in front depends on it.
    if (m_currentCadence == Cadence::active)
        restartPolling();
}

void ExternalChangeMonitor::setRetrying(bool retrying) {
    if (retrying == m_retrying)
        return;
    m_retrying = retrying;
    restartPolling();
}

void ExternalChangeMonitor::restartPolling() {
    m_timer.reset();
    if (m_currentCadence == Cadence::paused)
        return;
    const bool fast = m_currentCadence == Cadence::active && !m_changesAnnounced;
    const auto interval = m_retrying ? retryInterval : fast ? activeInterval : inactiveInterval;
    // The timer holds the monitor weakly: a released monitor stops polling, and a tick that comes
    // after its release checks nothing.
    std::weak_ptr<ExternalChangeMonitor> weak = weak_from_this();
    m_timer = m_clock->startRepeating(interval, [weak] {
        if (std::shared_ptr<ExternalChangeMonitor> self = weak.lock())
            check(std::move(self));
    });
}

void ExternalChangeMonitor::checkNow() {
    check(shared_from_this());
}

void ExternalChangeMonitor::changeAnnounced() {
    if (m_inFlight) {
        m_announcedDuringCheck = true;
        return;
    }
    checkNow();
}

QCoro::Task<> ExternalChangeMonitor::check(std::shared_ptr<ExternalChangeMonitor> self) {
    if (self->m_inFlight)
        co_return;
    self->m_inFlight = true;
    do {
        // A change announced while the probe or the reaction ran may have come after what they saw.
        self->m_announcedDuringCheck = false;
        const bool changed = co_await self->m_probe();
        if (changed)
            co_await self->m_onChange();
    } while (self->m_announcedDuringCheck && self->m_currentCadence != Cadence::paused);
    self->m_inFlight = false;
}

} // namespace quorva
