#pragma once

#include "shared/tracking/Clock.h"

namespace quorva {

// The wall clock, with timers on the calling thread's event loop.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<RepeatingTimer> startRepeating(std::chrono::milliseconds interval,
                                                   std::function<void()> tick) override;
};

} // namespace quorva
