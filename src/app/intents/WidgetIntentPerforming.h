#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>

#include <memory>
#include <optional>

namespace quorva {

// What a widget action asks of the running application. Each operation may fail with the storage
// or tracking error that stopped it (a ServiceError).
class WidgetIntentPerforming {
public:
    virtual ~WidgetIntentPerforming() = default;

    virtual QCoro::Task<> startTimer(std::optional<QUuid> tagId) = 0;
    // A timer that is not running is no error.
    virtual QCoro::Task<> stopTimer(QUuid timerId) = 0;
    virtual QCoro::Task<> stopAllTimers() = 0;

    // The process-wide performer that widget actions call; none until the application installs one.
    static std::shared_ptr<WidgetIntentPerforming> shared();
    static void setShared(std::shared_ptr<WidgetIntentPerforming> performer);
};

} // namespace quorva
