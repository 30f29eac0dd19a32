#include "RecordEditorHandle.h"

#include <QQmlEngine>

#include "RecordImageProvider.h"
#include "app/state/AppState.h"
#include "app/state/InstalledAppState.h"
#include "shared/tracking/SystemClock.h"

namespace quorva {

namespace {

std::shared_ptr<Clock>& editorClock() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace

void RecordEditorHandle::setClock(std::shared_ptr<Clock> clock) {
    editorClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

RecordEditorHandle::RecordEditorHandle(QObject* parent) : QObject(parent) {
    AppState* state = installedAppState();
    Q_ASSERT(state);
    // Not the handle's child: the controller goes by itself once the writes it accepted have run
    // (see release()). It is the state's child, since it works on the state and must not outlive
    // it: writes still waiting when the state goes (the program quitting, a test ending before its
    // clock reaches a scheduled save) end with it instead of being left behind.
    m_controller = new RecordEditorController(*state, editorClock(), state);
    QQmlEngine::setObjectOwnership(m_controller, QQmlEngine::CppOwnership);
}

RecordEditorHandle::~RecordEditorHandle() {
    if (m_controller)
        m_controller->release();
}

void RecordEditorHandle::classBegin() {
    if (QQmlEngine* engine = qmlEngine(this))
        RecordImageProvider::installOn(*engine);
}

} // namespace quorva
