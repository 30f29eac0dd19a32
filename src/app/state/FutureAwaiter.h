#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <coroutine>
#include <type_traits>

#include "shared/tracking/ServiceError.h"

namespace quorva {

// Thrown into a coroutine whose await outlived its context: the coroutine and every coroutine
// awaiting it unwind, running none of their code again, and their frames are freed. Deliberately
// no std::exception and no ServiceError, so that no error handler mistakes it for a failure; a
// handler that catches everything must let it through (catch it only to rethrow it).
struct AwaitAbandoned {};

namespace detail {

// One suspended await, owned by its context. The awaited work finishing resumes the coroutine;
// being deleted first (the context's destruction deletes it too) stops the watcher, so the work can
// no longer resume anything, and unwinds the coroutine with AwaitAbandoned.
class PendingAwait : public QObject {
public:
    PendingAwait(QObject* context, std::coroutine_handle<> handle, bool& abandoned);
    ~PendingAwait() override;

    void watch(QFutureWatcherBase* watcher);
    // False once resumed: it only waits to be deleted then.
    bool isWaiting() const { return bool(m_handle); }

private:
    void resume();

    std::coroutine_handle<> m_handle;
    bool* m_abandoned;
    QFutureWatcherBase* m_watcher = nullptr;
};

} // namespace detail

// Unwinds every coroutine still awaiting on `context`, at once. An owner whose coroutines use its
// members calls this first in its destructor, so that they end before those members go; otherwise
// they end when the context's children are deleted.
void abandonPendingAwaits(QObject* context);

// co_await on a future from a worker thread, resuming on the thread of `context` through its event
// loop, the way an awaited actor call hands control back to the main thread: always after a
// suspension, never inside the worker. When `context` is destroyed first, the coroutine is never
// resumed with the result: it unwinds with AwaitAbandoned, so no code runs against a dead object
// and no frame is left behind. A failed future rethrows its ServiceError.
template <typename T> class FutureAwaiter {
public:
    FutureAwaiter(QObject* context, QFuture<T> future) : m_context(context), m_future(std::move(future)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        // A watcher, not a continuation: a future has room for one continuation only, and several
        // coroutines may await one future. The watcher lives on the context's thread.
        auto* pending = new detail::PendingAwait(m_context ? m_context : QCoreApplication::instance(), handle,
                                                 m_abandoned);
        auto* watcher = new QFutureWatcher<T>(pending);
        pending->watch(watcher);
        watcher->setFuture(m_future);
    }

    T await_resume() {
        if (m_abandoned)
            throw AwaitAbandoned{};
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
    bool m_abandoned = false;
};

template <typename T> FutureAwaiter<T> awaitOn(QObject* context, QFuture<T> future) {
    return FutureAwaiter<T>(context, std::move(future));
}

} // namespace quorva
