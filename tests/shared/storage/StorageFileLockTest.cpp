#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include "StorageTestSupport.h"
#include "shared/storage/StorageFileLock.h"

namespace quorva {
namespace {

using namespace std::chrono_literals;

TEST(StorageFileLockTest, FirstLockCreatesTheFolderAndTheLockFile) {
    QTemporaryDir parent;
    const QString folder = parent.filePath("a/b/data");
    const int result = StorageFileLock::withExclusiveLock(folder, [] { return 42; });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(QFileInfo(folder + "/.quorva.writelock.nosync").isFile());
    EXPECT_EQ(QFileInfo(folder + "/.quorva.writelock.nosync").size(), 0);
}

// Two store objects of one process exclude each other just as two processes do: each acquisition has
// its own descriptor.
TEST(StorageFileLockTest, SecondHolderWaitsForTheFirst) {
    QTemporaryDir folder;
    std::atomic<bool> firstInside{false};
    std::atomic<bool> firstDone{false};
    bool secondSawFirstDone = false;
    std::thread first([&] {
        StorageFileLock::withExclusiveLock(folder.path(), [&] {
            firstInside = true;
            std::this_thread::sleep_for(150ms);
            firstDone = true;
        });
    });
    while (!firstInside)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(StorageFileLock::isLockFree(folder.path()));
    StorageFileLock::withExclusiveLock(folder.path(), [&] { secondSawFirstDone = firstDone; });
    first.join();
    EXPECT_TRUE(secondSawFirstDone);
    EXPECT_TRUE(StorageFileLock::isLockFree(folder.path()));
}

TEST(StorageFileLockTest, ThrowingBodyReleasesTheLock) {
    QTemporaryDir folder;
    EXPECT_THROW(
        StorageFileLock::withExclusiveLock(folder.path(), []() -> int { throw std::logic_error("body"); }),
        std::logic_error);
    EXPECT_TRUE(StorageFileLock::isLockFree(folder.path()));
}

TEST(StorageFileLockTest, OpenFailureNamesTheErrno) {
    QTemporaryDir parent;
    // A plain file where the data folder should be: the lock file cannot be created inside it.
    const QString folder = parent.filePath("data");
    testing::writeFile(folder, "not a folder");
    try {
        StorageFileLock::withExclusiveLock(folder, [] {});
        FAIL() << "lock taken inside a file";
    } catch (const StorageLockError& error) {
        EXPECT_EQ(error.kind(), StorageLockError::Kind::openFailed);
        EXPECT_EQ(error.errorNumber(), ENOTDIR);
        EXPECT_EQ(error.errorDescription(),
                  "Could not open lock file at " + folder +
                      "/.quorva.writelock.nosync: errno=" + QString::number(ENOTDIR));
    }
    EXPECT_FALSE(StorageFileLock::isLockFree(folder));
}

} // namespace
} // namespace quorva
