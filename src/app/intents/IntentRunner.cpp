/*
 * Performs the one intent that matches a request's kind, and turns an error thrown by it into the
 * text and kept flag of an answer. run() lets the exception through; the other functions classify
 * it afterwards by way of ServiceError. The only shared state is the installed reader, which a
 * mutex guards.
 */
#include "app/intents/IntentRunner.h"

#include "app/intents/AppIntents.h"
#include "app/intents/WidgetIntents.h"
#include "shared/tracking/ServiceError.h"
#include "shared/utilities/UnicodeText.h"

#include <mutex>

namespace quorva {

namespace {

std::mutex keptAsideMutex;

// Empty until one is installed. Callers hold keptAsideMutex for as long as they use the reference.
IntentRunner::KeptAsideReader& keptAsideReader() {
    static IntentRunner::KeptAsideReader reader;
    return reader;
}

std::optional<QString> textOf(const std::optional<std::string>& text) {
    return text ? std::optional(UnicodeText::fromUtf8(*text)) : std::nullopt;
}

} // namespace

QCoro::Task<QString> IntentRunner::run(launcher::CommandRequest request) {
    using Kind = launcher::CommandRequest::Kind;
    switch (request.kind) {
    case Kind::startTimer: {
        // The intent lives in this coroutine's frame, so it is still there when perform() resumes
        // after a suspension.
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

void IntentRunner::setKeptAsideReader(KeptAsideReader reader) {
    const std::lock_guard lock(keptAsideMutex);
    keptAsideReader() = std::move(reader);
}

IntentRunner::Reply IntentRunner::failureReply(const std::exception_ptr& error) {
    Reply reply{messageOf(error), isKept(error)};
    if (!reply.kept)
        return reply;
    AutomergeStorageService::KeptAside aside;
    {
        // Held during the call too, not just the lookup: once setKeptAsideReader({}) returns, no
        // read is running and what the reader captured may be destroyed. The reader itself must
        // not call setKeptAsideReader(), which would lock the same mutex again.
        const std::lock_guard lock(keptAsideMutex);
        if (keptAsideReader())
            aside = keptAsideReader()();
    }
    if (aside.failure) {
        // The flag decides the exit code: fromReply() in IntentCommandRunner gives 0 for a kept
        // failure and 1 for any other.
        reply.kept = false;
        reply.text +=
            QStringLiteral(" It could not be kept in %1 either (%2): it is held only while Quorva runs.")
                .arg(aside.folder, *aside.failure);
    }
    return reply;
}

} // namespace quorva
