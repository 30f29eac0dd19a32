#include "app/state/FutureAwaiter.h"

#include <QPointer>

#include <utility>

namespace quorva {

namespace detail {

PendingAwait::PendingAwait(QObject* context, std::coroutine_handle<> handle, bool& abandoned)
    : QObject(context), m_handle(handle), m_abandoned(&abandoned) {}

PendingAwait::~PendingAwait() {
    // The watcher goes first: work finishing from now on reaches nobody.
    delete std::exchange(m_watcher, nullptr);
    if (!m_handle)
        return;
    *m_abandoned = true;
    std::exchange(m_handle, {}).resume();
}

void PendingAwait::watch(QFutureWatcherBase* watcher) {
    m_watcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, &PendingAwait::resume);
}

void PendingAwait::resume() {
    // The handle is taken before resuming: whatever the coroutine does next, deleting this await
    // (with its context, or later) cannot reach the frame again.
    const std::coroutine_handle<> handle = std::exchange(m_handle, {});
    deleteLater();
    if (handle)
        handle.resume();
}

} // namespace detail

void abandonPendingAwaits(QObject* context) {
    // Unwinding one coroutine could, through its frame's destructors, end another await of this
    // context: each is looked up again before it is deleted.
    for (;;) {
        QList<QPointer<detail::PendingAwait>> pending;
        for (QObject* child : context->children()) {
            if (auto* await = dynamic_cast<detail::PendingAwait*>(child); await && await->isWaiting())
                pending.append(await);
        }
        if (pending.isEmpty())
            return;
        for (const QPointer<detail::PendingAwait>& await : pending)
            delete await.data();
    }
}

} // namespace quorva
