#pragma once

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/state/CommandResult.h"

namespace quorva {

// Lets views wait for AppState's asynchronous commands (App.commands.*, which return a
// CommandResult) without juggling signals, as the `Await` singleton:
//
//   Await.then(App.commands.stopTimer(record.id), function (error) {
//       if (error) errorText.text = error   // empty text: it worked
//   })
//
// The callback runs once, when the command has finished (at once when it already has). C++
// controllers co_await CommandAwait::errorOf(result) instead.
class CommandAwait : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Await)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE void then(quorva::CommandResult* result, const QJSValue& callback);

    // Nothing when the command worked, else its error text. The caller keeps the result alive
    // until it has finished; a null result counts as a failure with an empty text.
    static QCoro::Task<std::optional<QString>> errorOf(QPointer<CommandResult> result);
};

} // namespace quorva
