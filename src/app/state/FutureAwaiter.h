#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <coroutine>
#include <type_traits>

#include "shared/tracking/ServiceError.h"

namespace quorva {

// co_await on a future from a worker thread, resuming on the thread of `context` through its event
// loop, the way an awaited actor call hands control back to the main thread: always after a
// suspension, never inside the worker. When `context` is destroyed first, the coroutine is not
// resumed at all, so no code runs against a dead object. A failed future rethrows its ServiceError.
template <typename T>
class FutureAwaiter {
public:
    FutureAwaiter(QObject* context, QFuture<T> future) : m_context(context), m_future(std::move(future)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        // A watcher, not a continuation: a future has room for one continuation only, and several
        // coroutines may await one future. The watcher lives on the context's thread and dies with
        // it, which is what keeps a dead context from being resumed.
        auto* watcher = new QFutureWatcher<T>(m_context ? m_context : QCoreApplication::instance());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
            watcher->deleteLater();
            handle.resume();
        });
        watcher->setFuture(m_future);
    }

    T await_resume() {
        // Rethrows the error the work ended with.
        m_future.waitForFinished();
        if constexpr (std::is_void_v<T>) {
            if (m_future.isCanceled())
                throw ServiceError::cancelled();
        } else {
            if (m_future.resultCount() == 0)
                throw ServiceError::cancelled();
            return m_future.result();
        }
    }

private:
    QObject* m_context;
    QFuture<T> m_future;
};

template <typename T>
FutureAwaiter<T> awaitOn(QObject* context, QFuture<T> future) {
    return FutureAwaiter<T>(context, std::move(future));
}

} // namespace quorva
