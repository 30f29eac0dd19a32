#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "shared/tracking/Clock.h"

namespace quorva {

// Wakes its owner at the next moment something shown ends by itself (an undo window, a notice), and
// holds no timer while nothing is due, so an idle program is never woken. The wall clock may be set
// while it waits: it looks again at least every `longestWait`, and after every tick it asks afresh
// when the next moment is. Main thread only.
class Housekeeping : public QObject {
    Q_OBJECT

public:
    // The next moment something ends, if anything is open.
    using NextDue = std::function<std::optional<QDateTime>()>;
    // Ends what is over at the given time.
    using Tick = std::function<void(const QDateTime& now)>;

    Housekeeping(std::shared_ptr<Clock> clock, std::chrono::milliseconds longestWait, NextDue nextDue,
                 Tick tick, QObject* parent = nullptr);
    ~Housekeeping() override;

    // Something opened or ended: the timer follows the next moment now due.
    void reschedule();
    bool isWaiting() const { return bool(m_timer); }

private:
    void wake(quint64 generation);

    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_longestWait;
    NextDue m_nextDue;
    Tick m_tick;
    std::unique_ptr<RepeatingTimer> m_timer;
    // The timer replaced from inside its own tick, released once the tick is over.
    std::unique_ptr<RepeatingTimer> m_retiredTimer;
    std::optional<QDateTime> m_due;
    quint64 m_generation = 0;
};

} // namespace quorva
