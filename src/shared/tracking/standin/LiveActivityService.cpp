/*
 * Passes each sync straight to the controller, which runs before sync() returns.
 */
#include "shared/tracking/standin/LiveActivityService.h"

namespace quorva::standin {

LiveActivityService::LiveActivityService(Controller controller) : m_controller(std::move(controller)) {}

void LiveActivityService::sync(const QList<TimeRecord>& runningTimers, const QList<Tag>& tags) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (m_controller)
        m_controller(runningTimers, tags);
}

} // namespace quorva::standin
