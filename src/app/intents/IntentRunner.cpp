#include "app/intents/IntentRunner.h"

#include "app/intents/AppIntents.h"
#include "app/intents/WidgetIntents.h"
#include "shared/tracking/ServiceError.h"

namespace quorva {

QCoro::Task<QString> IntentRunner::run(IntentRequest request) {
    switch (request.kind) {
    case IntentRequest::Kind::startTimer: {
        const StartTimerIntent intent{request.tagName, request.comment};
        QCoro::Task<QString> performed = intent.perform();
        co_return co_await performed;
    }
    case IntentRequest::Kind::stopTimer: {
        const StopTimerIntent intent;
        QCoro::Task<QString> performed = intent.perform();
        co_return co_await performed;
    }
    case IntentRequest::Kind::startTimerFromWidget: {
        StartTimerFromWidgetIntent intent;
        intent.tagId = request.tagId;
        QCoro::Task<> performed = intent.perform();
        co_await performed;
        break;
    }
    case IntentRequest::Kind::stopTimerFromWidget: {
        StopTimerFromWidgetIntent intent;
        intent.timerId = request.timerId;
        QCoro::Task<> performed = intent.perform();
        co_await performed;
        break;
    }
    case IntentRequest::Kind::stopAllTimersFromWidget: {
        const StopAllTimersFromWidgetIntent intent;
        QCoro::Task<> performed = intent.perform();
        co_await performed;
        break;
    }
    }
    co_return QString();
}

QString IntentRunner::messageOf(const std::exception_ptr& error) {
    return ServiceError::fromException(error).message();
}

} // namespace quorva
