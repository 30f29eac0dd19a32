/*
 * Holds the running timers and filters what may enter the list or be saved while a stop is under
 * way. A stop made elsewhere passes through three steps: stoppingElsewhere hides the timer under
 * the largest generation, stoppedElsewhere lowers that to a real one, and forgetStopsBefore drops
 * the entry once a later load has begun. In between, showLoaded and maySave consult the same
 * table, so an older load cannot bring the timer back.
 */
#include "app/state/RunningTimers.h"

#include <algorithm>
#include <limits>

namespace quorva {

RunningTimers::RunningTimers(QObject* parent) : QObject(parent) {}

void RunningTimers::set(const QList<TimeRecord>& timers) {
    if (m_timers == timers)
        return;
    m_timers = timers;
    emit changed();
}

void RunningTimers::append(const TimeRecord& timer) {
    // Neither sorted nor checked for an id already listed; the next showLoaded puts the list in
    // start order.
    m_timers.append(timer);
    emit changed();
}

bool RunningTimers::remove(const QUuid& id) {
    if (m_timers.removeIf([&id](const TimeRecord& timer) { return timer.id() == id; }) == 0)
        return false;
    emit changed();
    return true;
}

std::optional<qsizetype> RunningTimers::replace(const TimeRecord& record) {
    for (qsizetype i = 0; i < m_timers.size(); ++i) {
        if (m_timers[i].id() == record.id()) {
            m_timers[i] = record;
            emit changed();
            return i;
        }
    }
    return std::nullopt;
}

void RunningTimers::forgetStopsBefore(qint64 generation) {
    // A stop recorded with generation 5 survives a call with 5 and goes with 6. One still being
    // written holds the largest value and survives them all.
    m_stoppedElsewhere.removeIf(
        [generation](const QHash<QUuid, qint64>::iterator& entry) { return entry.value() < generation; });
}

void RunningTimers::showLoaded(QList<TimeRecord> loaded) {
    loaded.removeIf([this](const TimeRecord& timer) { return m_stoppedElsewhere.contains(timer.id()); });
    set(inRunningOrder(std::move(loaded)));
}

void RunningTimers::stoppingElsewhere(const QList<QUuid>& ids) {
    for (const QUuid& id : ids)
        m_stoppedElsewhere.insert(id, std::numeric_limits<qint64>::max());
    QList<TimeRecord> running = m_timers;
    running.removeIf([&ids](const TimeRecord& timer) { return ids.contains(timer.id()); });
    set(running);
}

void RunningTimers::stoppedElsewhere(const QList<QUuid>& ids, qint64 generation) {
    for (const QUuid& id : ids) {
        auto entry = m_stoppedElsewhere.find(id);
        // An id without an entry gets none, so a stop that was not announced first hides nothing.
        if (entry != m_stoppedElsewhere.end())
            *entry = generation;
    }
}

bool RunningTimers::maySave(const QUuid& id) const {
    const bool listed = std::any_of(m_timers.cbegin(), m_timers.cend(),
                                    [&id](const TimeRecord& timer) { return timer.id() == id; });
    return listed && !m_leaving.contains(id) && !m_stoppedElsewhere.contains(id);
}

void RunningTimers::addPendingEditsWriter(QObject* owner, PendingEditsWriter writer) {
    // Writers whose owner is gone are dropped here, so the list does not grow with every owner
    // that comes and goes.
    m_pendingEditsWriters.removeIf([](const auto& entry) { return !entry.first; });
    m_pendingEditsWriters.append({QPointer<QObject>(owner), std::move(writer)});
}

QCoro::Task<> RunningTimers::writePendingEdits() {
    // A copy: a writer may add writers, or end the owner of this list.
    const auto writers = m_pendingEditsWriters;
    for (const auto& [owner, writer] : writers) {
        // Checked just before each call, because a writer awaited earlier may have let this owner
        // be destroyed.
        if (owner)
            co_await writer();
    }
}

// So a reload, or a load that briefly missed a timer just started, never leaves the rows in another
// order than a fresh start of the program.
QList<TimeRecord> RunningTimers::inRunningOrder(QList<TimeRecord> timers) {
    std::stable_sort(timers.begin(), timers.end(), [](const TimeRecord& a, const TimeRecord& b) {
        if (a.startTime() != b.startTime())
            return a.startTime() < b.startTime();
        // The identifier breaks ties, so the order does not depend on the order in which the
        // records were read.
        return a.id() < b.id();
    });
    return timers;
}

} // namespace quorva
