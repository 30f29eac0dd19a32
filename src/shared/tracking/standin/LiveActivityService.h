#pragma once

#include <QList>

#include <functional>
#include <memory>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva::standin {

// Shows running timers outside the application where the platform offers it; without a controller
// it does nothing.
class LiveActivityService {
public:
    // Receives the running timers and the tags on every sync.
    using Controller = std::function<void(const QList<TimeRecord>&, const QList<Tag>&)>;

    explicit LiveActivityService(Controller controller = {});

    bool hasController() const { return bool(m_controller); }
    void sync(const QList<TimeRecord>& runningTimers, const QList<Tag>& tags);

private:
    Controller m_controller;
};

} // namespace quorva::standin
