#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace quorva {

// A repeating timer; it stops when the handle is released.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};

// The current time and the periodic timers of the main thread, behind one seam so that tests can
// move time by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Safe to call from any thread.
    virtual QDateTime now() const = 0;
    // Calls `tick` on the calling thread every `interval`, the first time one full interval from now.
    virtual std::unique_ptr<RepeatingTimer> startRepeating(std::chrono::milliseconds interval,
                                                           std::function<void()> tick) = 0;
};

} // namespace quorva
