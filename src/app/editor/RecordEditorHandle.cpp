#include "RecordEditorHandle.h"

#include <QQmlEngine>

#include "RecordImageProvider.h"
#include "app/shell/AppContext.h"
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
    AppContext* context = AppContext::installed();
    Q_ASSERT(context);
    // No parent: the controller decides when it goes (see release()).
    m_controller = new RecordEditorController(*context->state(), editorClock());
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
