#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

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
        QPointer<QObject> context = m_context;
        auto resume = [context, handle] {
            if (context)
                QMetaObject::invokeMethod(context.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        m_future.then([resume](const QFuture<T>&) { resume(); }).onCanceled([resume] { resume(); });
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
