#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

#include "shared/tracking/Clock.h"

namespace quorva {

// Polls for changes made to the data folder outside this object's owner: on a 5 s period while the
// application is in front, 60 s while it is not, never while paused, and at once on request. A check
// asks the probe and, on yes, awaits the reaction. Checks never overlap: one that comes while
// another runs is dropped, not queued. Main thread only.
//
// Where the file system announces the folder's changes (see DataFolderWatch), each announcement
// checks at once, and the poll in front slows to the 60 s one: it is left only for what no file
// event shows, such as a failed read due for its retry. An announcement that comes while a check
// runs is not dropped: the folder is checked again when that check ends.
//
// While what the files lack waits to be written back (a full disk, a folder lock held elsewhere),
// the folder is checked every second whatever the cadence but paused, so that each retry of the
// write comes when the store's back-off makes it due rather than at the next minute's poll.
class ExternalChangeMonitor : public std::enable_shared_from_this<ExternalChangeMonitor> {
public:
    enum class Cadence { active, inactive, paused };
    using Probe = std::function<QCoro::Task<bool>()>;
    using Reaction = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds activeInterval{5000};
    static constexpr std::chrono::milliseconds inactiveInterval{60000};
    static constexpr std::chrono::milliseconds retryInterval{1000};

    // Starts paused; nothing is polled until setCadence.
    static std::shared_ptr<ExternalChangeMonitor> create(Probe probe, Reaction onChange,
                                                         std::shared_ptr<Clock> clock);

    // The same cadence again keeps the running timer's schedule; a new one restarts the period from
    // now, without checking.
    void setCadence(Cadence cadence);
    // Checks at once (also while paused); returns without waiting for the answer.
    void checkNow();
    // Whether the folder's changes are announced (changeAnnounced) from now on.
    void setChangesAnnounced(bool announced);
    // Something in the folder changed: checks at once, or after the check that runs.
    void changeAnnounced();
    // Whether writes that failed wait for their retry, from now on.
    void setRetrying(bool retrying);

    Cadence currentCadence() const { return m_currentCadence; }
    bool changesAnnounced() const { return m_changesAnnounced; }
    bool isChecking() const { return m_inFlight; }
    bool isRetrying() const { return m_retrying; }

private:
    ExternalChangeMonitor(Probe probe, Reaction onChange, std::shared_ptr<Clock> clock);
    // Holds the monitor for the whole check, whoever started it.
    static QCoro::Task<> check(std::shared_ptr<ExternalChangeMonitor> self);
    void restartPolling();

    Probe m_probe;
    Reaction m_onChange;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<RepeatingTimer> m_timer;
    Cadence m_currentCadence = Cadence::paused;
    bool m_inFlight = false;
    bool m_changesAnnounced = false;
    bool m_retrying = false;
    bool m_announcedDuringCheck = false;
};

} // namespace quorva
