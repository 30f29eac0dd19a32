/*
 * Offers two ways to wait for a CommandResult: then() calls a script function with the error, and
 * errorOf() lets a coroutine await it. Both answer without waiting if the command is already done.
 */
#include "CommandAwait.h"

#include <QCoro/QCoroSignal>

namespace quorva {

void CommandAwait::then(CommandResult* result, const QJSValue& callback) {
    if (!result || !callback.isCallable())
        return;
    if (result->isDone()) {
        QJSValue(callback).call({result->error()});
        return;
    }
    // The callback lives as long as the result; both go when the command has answered.
    connect(
        result, &CommandResult::finished, this,
        [callback](const QString& error) { QJSValue(callback).call({error}); }, Qt::SingleShotConnection);
}

QCoro::Task<std::optional<QString>> CommandAwait::errorOf(QPointer<CommandResult> result) {
    if (!result)
        co_return QString();
    if (!result->isDone()) {
        // A timeout of -1 waits without limit, so no value here means the result was destroyed
        // first.
        const auto error =
            co_await qCoro(result.data(), &CommandResult::finished, std::chrono::milliseconds{-1});
        if (!error)
            co_return QString();
    }
    // The result may have been deleted while the coroutine was suspended.
    if (!result)
        co_return QString();
    co_return result->errorText();
}

} // namespace quorva
