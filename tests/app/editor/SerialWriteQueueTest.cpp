/*
 * Checks that queued coroutines run one at a time, in the order they were handed in, and finish
 * even when no one holds their result. Operations append to a shared log and poll a flag, so a
 * test decides when each may end and then compares the log. Polling needs the event loop, which is
 * why the tests spin it.
 */
#include "app/editor/SerialWriteQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace quorva;

namespace {

void spin(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

// An operation that waits until `gate` opens, logging when it starts and ends.
QCoro::Task<int> gated(QStringList& log, QString name, bool& gate, int value) {
    log.append(name + " start");
    while (!gate) {
        QTimer timer;
        timer.start(1);
        co_await timer;
    }
    log.append(name + " end");
    co_return value;
}

// The operation captures `log` and `gate` by reference, so both must outlive the queue's work.
// `name` is copied because the operation may start long after this call was made.
QCoro::Task<> caller(SerialWriteQueue& queue, QStringList& log, QString name, bool& gate, int value,
                     int& result) {
    std::function<QCoro::Task<int>()> operation = [&log, name, &gate, value] {
        return gated(log, name, gate, value);
    };
    result = co_await queue.run<int>(std::move(operation));
}

TEST(SerialWriteQueue, RunsOneAtATimeInSubmissionOrderAndAnswersEachCaller) {
    SerialWriteQueue queue;
    QStringList log;
    bool firstGate = false;
    bool open = true;
    int first = 0, second = 0, third = 0;
    // The returned task is dropped on purpose: the coroutine starts at once and continues from the
    // event loop.
    caller(queue, log, "a", firstGate, 1, first);
    EXPECT_EQ(log, QStringList{"a start"}) << "the first operation starts at once";
    caller(queue, log, "b", open, 2, second);
    caller(queue, log, "c", open, 3, third);
    spin();
    EXPECT_EQ(log, QStringList{"a start"}) << "later operations wait for a slow earlier one";
    EXPECT_FALSE(queue.isIdle());
    firstGate = true;
    // `third` is written last, so a non-zero value means all three callers were answered; the
    // limit of 200 rounds stops a stuck queue from hanging the test.
    for (int i = 0; i < 200 && third == 0; ++i)
        spin(1);
    EXPECT_EQ(log, (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 3);
    EXPECT_TRUE(queue.isIdle());
}

TEST(SerialWriteQueue, AnOperationRunsEvenWhenNobodyWaitsForItAnyMore) {
    SerialWriteQueue queue;
    QStringList log;
    bool gate = false;
    bool open = true;
    std::function<QCoro::Task<int>()> slow = [&] { return gated(log, "slow", gate, 1); };
    std::function<QCoro::Task<int>()> orphan = [&] { return gated(log, "orphan", open, 2); };
    QFuture<int> slowResult = queue.submit(slow);
    QFuture<int> orphanResult = queue.submit(orphan);
    // Gives up the test's only future for the second operation while the first still blocks it.
    orphanResult = {};
    gate = true;
    for (int i = 0; i < 200 && !queue.isIdle(); ++i)
        spin(1);
    EXPECT_EQ(log, (QStringList{"slow start", "slow end", "orphan start", "orphan end"}));
    EXPECT_EQ(slowResult.result(), 1);
}

} // namespace
