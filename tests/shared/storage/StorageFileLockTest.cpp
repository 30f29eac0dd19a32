#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "StorageTestSupport.h"
#include "shared/storage/StorageFileLock.h"
#include "support/SmallDisk.h"

namespace quorva {
namespace {

using namespace std::chrono_literals;

TEST(StorageFileLockTest, FirstLockCreatesTheLockFile) {
    QTemporaryDir parent;
    const QString folder = parent.filePath("data");
    ASSERT_TRUE(QDir().mkdir(folder));
    const int result = StorageFileLock::withExclusiveLock(folder, [] { return 42; });
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(QFileInfo(folder + "/.quorva.writelock.nosync").isFile());
    EXPECT_EQ(QFileInfo(folder + "/.quorva.writelock.nosync").size(), 0);
}

// Whether the thread is waiting inside flock(): the kernel names the call a thread is blocked in.
bool blockedInFlock(pid_t thread) {
    std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return call >> number && number == SYS_flock;
}

// Two store objects of one process exclude each other just as two processes do: each acquisition has
// its own descriptor. The first holder lets go only once the second is seen waiting for the lock (or
// has wrongly got in).
TEST(StorageFileLockTest, SecondHolderWaitsForTheFirst) {
    QTemporaryDir folder;
    std::atomic<bool> firstInside{false};
    std::atomic<bool> firstDone{false};
    std::atomic<pid_t> secondThread{0};
    std::atomic<bool> secondInside{false};
    bool secondSawFirstDone = false;
    bool secondSeenWaiting = false;
    std::thread first([&] {
        StorageFileLock::withExclusiveLock(folder.path(), [&] {
            firstInside = true;
            const auto giveUp = std::chrono::steady_clock::now() + 30s;
            while (!secondInside && std::chrono::steady_clock::now() < giveUp) {
                if (const pid_t thread = secondThread; thread != 0 && blockedInFlock(thread)) {
                    secondSeenWaiting = true;
                    break;
                }
                std::this_thread::sleep_for(1ms);
            }
            firstDone = true;
        });
    });
    while (!firstInside)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(StorageFileLock::isLockFree(folder.path()));
    std::thread second([&] {
        secondThread = pid_t(::syscall(SYS_gettid));
        StorageFileLock::withExclusiveLock(folder.path(), [&] {
            secondInside = true;
            secondSawFirstDone = firstDone;
        });
    });
    second.join();
    first.join();
    EXPECT_TRUE(secondSeenWaiting) << "the second holder never waited for the lock";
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

// A data folder gone (moved away, its drive unmounted) is not made again for a lock: a writer that
// looked before it went fails.
TEST(StorageFileLockTest, AFolderThatIsGoneIsNotMadeAgain) {
    QTemporaryDir parent;
    const QString folder = parent.filePath("data");
    try {
        StorageFileLock::withExclusiveLock(folder, [] {});
        FAIL() << "lock taken in a folder that is gone";
    } catch (const StorageLockError& error) {
        EXPECT_EQ(error.kind(), StorageLockError::Kind::openFailed);
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
    EXPECT_FALSE(StorageFileLock::isLockFree(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A data folder on a disk mounted read-only (a remount after a disk error, a read-only share) is told
// as such, in words, rather than by the system's number.
TEST(StorageFileLockTest, AReadOnlyDiskIsToldInWords) {
    QTemporaryDir parent;
    const QString folder = parent.filePath("data");
    test::SmallDisk disk(folder);
    if (!disk.isMounted())
        GTEST_SKIP() << "a file system of its own needs the right to mount one";
    StorageFileLock::withExclusiveLock(folder, [] {});
    ASSERT_TRUE(disk.remountReadOnly());
    try {
        StorageFileLock::withExclusiveLock(folder, [] {});
        ADD_FAILURE() << "lock taken on a read-only disk";
    } catch (const StorageLockError& error) {
        EXPECT_EQ(error.kind(), StorageLockError::Kind::openFailed);
        EXPECT_EQ(error.errorNumber(), EROFS);
        EXPECT_EQ(error.errorDescription(), "The data folder " + folder +
                                                " cannot be written: it is on a read-only disk, so nothing "
                                                "was saved.");
    }
    EXPECT_FALSE(StorageFileLock::isLockFree(folder));
}

} // namespace
} // namespace quorva
