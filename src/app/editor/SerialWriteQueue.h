#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>

#include "app/state/FutureAwaiter.h"

namespace quorva {

// Puts the writes of one record editor into a single line: an operation starts only once the one
// handed in before it has finished, so two writes of one editor never overlap and reach the app
// state in the order they were submitted. Main thread only. Nothing can be cancelled: once run() is
// called the operation will run, even if whoever awaits it goes away.
class SerialWriteQueue : public QObject {
    Q_OBJECT

public:
    using Job = std::function<QCoro::Task<>()>;

    explicit SerialWriteQueue(QObject* parent = nullptr) : QObject(parent) {}

    // The operation's result, once every operation submitted before it has finished. The first
    // operation on an idle queue starts before run() returns.
    template <typename T> QFuture<T> submit(std::function<QCoro::Task<T>()> operation) {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> result = promise->future();
        enqueue([operation = std::move(operation), promise]() { return fulfil<T>(operation, promise); });
        return result;
    }

    template <typename T> QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation) {
        QFuture<T> result = submit<T>(std::move(operation));
        co_return co_await awaitOn(this, result);
    }

    bool isIdle() const { return !m_busy && m_waiting.empty(); }

signals:
    // Everything submitted so far has finished.
    void drained();

private:
    template <typename T>
    static QCoro::Task<> fulfil(std::function<QCoro::Task<T>()> operation,
                                std::shared_ptr<QPromise<T>> promise) {
        QCoro::Task<T> work = operation();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
        } else {
            T value = co_await std::move(work);
            promise->addResult(std::move(value));
        }
        promise->finish();
    }

    void enqueue(Job job);
    void startNext();
    QCoro::Task<> drive(Job job);

    std::deque<Job> m_waiting;
    bool m_busy = false;
};

} // namespace quorva
