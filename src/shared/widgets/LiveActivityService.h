#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/widgets/LiveActivityControlling.h"

#include <QFuture>
#include <QList>

#include <memory>

namespace quorva {

// Keeps a live activity in step with the running timers through a controller. This platform has
// no controller, so both owners create the service without one and every sync returns at once;
// plugging one in needs no other change.
class LiveActivityService {
public:
    explicit LiveActivityService(std::shared_ptr<LiveActivityControlling> controller = {})
        : m_controller(std::move(controller)) {}

    const std::shared_ptr<LiveActivityControlling>& controller() const { return m_controller; }
    bool hasController() const { return m_controller != nullptr; }

    // On the main thread. Shows the timers earliest first (equal starts keep their order) and
    // applies at most one of start, update or end, judged from the controller's current content.
    // The future finishes when the controller's update or end has; it never fails.
    QFuture<void> sync(const QList<TimeRecord>& runningTimers, const QList<Tag>& tags);

private:
    std::shared_ptr<LiveActivityControlling> m_controller;
};

} // namespace quorva
