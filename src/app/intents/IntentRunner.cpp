#include "app/intents/IntentRunner.h"

#include "app/intents/AppIntents.h"
#include "app/intents/WidgetIntents.h"
#include "shared/tracking/ServiceError.h"
#include "shared/utilities/UnicodeText.h"

namespace quorva {

namespace {

std::optional<QString> textOf(const std::optional<std::string>& text) {
    return text ? std::optional(UnicodeText::fromUtf8(*text)) : std::nullopt;
}

} // namespace

QCoro::Task<QString> IntentRunner::run(launcher::CommandRequest request) {
    using Kind = launcher::CommandRequest::Kind;
    switch (request.kind) {
    case Kind::startTimer: {
        const StartTimerIntent intent{textOf(request.tagName), textOf(request.comment)};
        QCoro::Task<QString> performed = intent.perform();
        co_return co_await performed;
    }
    case Kind::stopTimer: {
        const StopTimerIntent intent;
        QCoro::Task<QString> performed = intent.perform();
        co_return co_await performed;
    }
    case Kind::startTimerFromWidget: {
        StartTimerFromWidgetIntent intent;
        intent.tagId = textOf(request.tagId);
        QCoro::Task<> performed = intent.perform();
        co_await performed;
        break;
    }
    case Kind::stopTimerFromWidget: {
        StopTimerFromWidgetIntent intent;
        intent.timerId = UnicodeText::fromUtf8(request.timerId);
        QCoro::Task<> performed = intent.perform();
        co_await performed;
        break;
    }
    case Kind::stopAllTimersFromWidget: {
        const StopAllTimersFromWidgetIntent intent;
        QCoro::Task<> performed = intent.perform();
        co_await performed;
        break;
    }
    case Kind::showMainWindow:
        // No intent: the application that took the request shows its window (WidgetIntentHost).
        break;
    }
    co_return QString();
}

QString IntentRunner::messageOf(const std::exception_ptr& error) {
    return ServiceError::fromException(error).message();
}

bool IntentRunner::isKept(const std::exception_ptr& error) {
    return ServiceError::fromException(error).kind() == ServiceError::Kind::notSavedYet;
}

} // namespace quorva
