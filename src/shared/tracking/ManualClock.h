#pragma once

#include "shared/tracking/Clock.h"

#include <memory>

namespace quorva {

// A clock that moves only when told to. Timers fire from advance(), in the order of their due
// times, each seeing now() at its own due time.
class ManualClock : public Clock {
public:
    explicit ManualClock(const QDateTime& start);
    ~ManualClock() override;

    QDateTime now() const override;
    std::unique_ptr<RepeatingTimer> startRepeating(std::chrono::milliseconds interval,
                                                   std::function<void()> tick) override;

    void advance(std::chrono::milliseconds step);
    // Moves the clock without firing timers (the user setting the system clock).
    void set(const QDateTime& now);
    int activeTimers() const;

private:
    struct State;
    class Timer;
    std::shared_ptr<State> m_state;
};

} // namespace quorva
