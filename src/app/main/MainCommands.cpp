/*
 * Passes actions from the windows to the installed application state, held weakly since it may be
 * absent or go away. A start runs from start() through the coroutine run() and ends in either
 * started or failed.
 */
#include "MainCommands.h"

#include "MainFormat.h"
#include "app/state/AppState.h"
#include "app/state/InstalledAppState.h"
#include "shared/tracking/ServiceError.h"

namespace quorva {

MainCommands::MainCommands(QObject* parent) : QObject(parent), m_state(installedAppState()) {}

void MainCommands::reportError(const QString& message) {
    if (m_state)
        m_state->reportError(message);
}

NewTimerStarter::NewTimerStarter(QObject* parent) : QObject(parent), m_state(installedAppState()) {}

bool NewTimerStarter::start(const QString& tagInput, const QString& comment) {
    if (m_busy || !m_state)
        return false;
    // Set before run(), which executes at once up to its first suspension and may even finish
    // inside this call.
    setBusy(true);
    run(tagInput, comment);
    return true;
}

QCoro::Task<> NewTimerStarter::run(QString tagInput, QString comment) {
    const MainFormat::NewTimerArguments arguments = MainFormat::newTimerArguments(tagInput, comment);
    // The sheet can be destroyed during the await; this guarded pointer then turns null and
    // nothing more touches the object.
    QPointer<NewTimerStarter> self(this);
    QPointer<AppState> state = m_state;
    std::optional<QString> failure;
    try {
        co_await state->startTimerWithTagName(arguments.tagName, arguments.comment);
    } catch (const ServiceError& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    // Cleared before the outcome is signalled, so a handler may call start() again straight away.
    setBusy(false);
    if (failure)
        emit failed(*failure);
    else
        emit started();
}

void NewTimerStarter::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

} // namespace quorva
