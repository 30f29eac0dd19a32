#include "AppContext.h"

#include <QJSEngine>
#include <QPointer>
#include <QtGlobal>

#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"

namespace quorva {

namespace {
QPointer<AppContext> g_installed;
}

AppContext::AppContext(AppState& state, AppStateCommands& commands, QObject* parent)
    : QObject(parent), m_state(state), m_commands(commands) {
    connect(&m_state, &AppState::runningTimersChanged, this, &AppContext::runningTimerCountChanged);
}

int AppContext::runningTimerCount() const { return static_cast<int>(m_state.runningTimers().size()); }

AppContext::~AppContext() {
    if (g_installed == this)
        g_installed = nullptr;
}

void AppContext::install(AppContext* context) { g_installed = context; }

AppContext* AppContext::installed() { return g_installed; }

AppContext* AppContext::create(QQmlEngine*, QJSEngine*) {
    Q_ASSERT_X(g_installed, "AppContext", "install a context before creating views");
    // The context outlives the engine; QML must not delete it.
    QJSEngine::setObjectOwnership(g_installed, QJSEngine::CppOwnership);
    return g_installed;
}

} // namespace quorva
