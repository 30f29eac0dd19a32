/*
 * Queues jobs through runOn and readOn and checks when they run, on which thread and what their
 * futures then hold. ManualExecutor runs a job only when the test asks, so order and cancellation
 * can be checked step by step; WorkerThreadExecutor is checked with a real thread. Errors leave
 * through the future, as a ServiceError.
 */
#include "shared/tracking/ExecutorCalls.h"
#include "shared/tracking/ManualExecutor.h"
#include "shared/utilities/WorkerThreadExecutor.h"

#include "shared/storage/FileStorageError.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

using namespace quorva;

TEST(ManualExecutor, RunsJobsOnlyWhenToldInTheOrderAsked) {
    ManualExecutor executor;
    QStringList ran;
    const QFuture<int> first = runOn(executor, [&] {
        ran << "first";
        return 1;
    });
    const QFuture<void> second = runOn(executor, [&] { ran << "second"; });
    const QFuture<int> third = runOn(executor, [&] {
        ran << "third";
        return 3;
    });
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(first.isFinished());

    // Positions count from 0 among the waiting jobs, so 2 is the third. It leaves the queue, and
    // runAll then runs and counts the two that remain.
    EXPECT_TRUE(executor.runAt(2));
    EXPECT_TRUE(third.isFinished());
    EXPECT_EQ(third.result(), 3);
    EXPECT_EQ(executor.runAll(), 2);
    EXPECT_EQ(ran, (QStringList{"third", "first", "second"}));
    // With nothing waiting, runNext answers false.
    EXPECT_FALSE(executor.runNext());
}

// A program that ends waits for the writes it queued, never for the reads still waiting their
// turn: those are given up, each future told so, while the writes before and after them run.
TEST(ManualExecutor, AbandonedReadsAreSkippedWhileWritesRun) {
    ManualExecutor executor;
    QStringList ran;
    const QFuture<void> write = runOn(executor, [&] { ran << "write"; });
    QFuture<int> read = readOn(executor, [&] {
        ran << "read";
        return 1;
    });
    const QFuture<void> later = runOn(executor, [&] { ran << "later write"; });
    executor.abandonWaitingReads();
    // The skipped read still counts as one of the three jobs taken from the queue, although its
    // body does not run.
    EXPECT_EQ(executor.runAll(), 3);
    EXPECT_EQ(ran, (QStringList{"write", "later write"}));
    EXPECT_TRUE(later.isFinished());
    try {
        // Waiting on a future that holds an exception throws it here.
        read.waitForFinished();
        ADD_FAILURE() << "the abandoned read gave a result";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.kind(), ServiceError::Kind::cancelled);
    }

    ManualExecutor running;
    const QFuture<int> before = readOn(running, [] { return 2; });
    running.runAll();
    // Here the read finished and nothing was abandoned, so its value stays available.
    EXPECT_EQ(before.result(), 2) << "a read that ran before keeps its result";
}

// Whatever the storage throws reaches the main thread as one type, with the storage's message.
TEST(ManualExecutor, FailuresCrossAsServiceErrorsWithTheirMessage) {
    ManualExecutor executor;
    const QFuture<int> failing = runOn(
        executor, []() -> int { throw FileStorageError::fileNotFound("/data/records/2025/03.automerge"); });
    executor.runAll();
    try {
        // result() throws the stored failure on the calling thread, already turned into a
        // ServiceError.
        failing.result();
        FAIL() << "no error";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.kind(), ServiceError::Kind::storage);
        EXPECT_EQ(
            error.message(),
            QString::fromUtf8(FileStorageError::fileNotFound("/data/records/2025/03.automerge").what()));
    }
}

TEST(WorkerThreadExecutor, RunsEveryJobInOrderOnItsOwnThreadAndDrainsOnDestruction) {
    QList<int> order;
    std::thread::id worker;
    QFuture<void> last;
    {
        // Leaving the block destroys the executor, which must finish the queued jobs first. Only
        // then can the list and the thread id, both written by the worker, be read without a lock.
        WorkerThreadExecutor executor;
        for (int i = 0; i < 100; ++i)
            last = runOn(executor, [&order, &worker, i] {
                worker = std::this_thread::get_id();
                order.append(i);
            });
    }
    EXPECT_TRUE(last.isFinished());
    ASSERT_EQ(order.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}
