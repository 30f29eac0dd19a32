/*
 * Keeps one process-wide pointer to the app state without owning it; being a QPointer, it turns
 * null by itself when the state is destroyed.
 */
#include "app/state/InstalledAppState.h"

#include <QPointer>
#include <QtGlobal>

#include "app/state/AppState.h"

namespace quorva {

namespace {
QPointer<AppState> g_installed;
}

void installAppState(AppState* state) {
    g_installed = state;
}

AppState* installedAppState() {
    return g_installed;
}

AppState& requiredAppState() {
    Q_ASSERT_X(g_installed, "installedAppState", "the app state must be installed before views are created");
    return *g_installed;
}

} // namespace quorva
