#include "shared/utilities/FreedMemory.h"

#include "shared/utilities/WorkerThreadExecutor.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorva {

namespace {

constexpr int returnedAbove = 1024 * 1024;
constexpr int keptWhileReusing = 64 * 1024 * 1024;

std::atomic<bool> returningMemory{false};

std::mutex reuseMutex;
int reusers = 0; // guarded by reuseMutex

// The jobs of releaseInBackground, run in order on a thread of their own, and how many are still to
// finish. Never destroyed: the thread waits for jobs until the process ends.
struct Releases {
    WorkerThreadExecutor executor;
    std::mutex mutex;
    std::condition_variable done;
    int unfinished = 0; // guarded by mutex

    static Releases& instance() {
        static Releases* releases = new Releases;
        return *releases;
    }
};

} // namespace

void allocateForReturningMemory() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, returnedAbove);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    returningMemory = true;
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void releaseInBackground(std::function<void()> release) {
    Releases& releases = Releases::instance();
    {
        const std::lock_guard lock(releases.mutex);
        ++releases.unfinished;
    }
    releases.executor.post([&releases, release = std::move(release)]() mutable {
        try {
            release();
        } catch (...) {
            // Letting go of memory has nobody to tell of a failure; the memory stays taken.
        }
        // What it held goes now, before anyone waiting is told it is done.
        release = nullptr;
        const std::lock_guard lock(releases.mutex);
        --releases.unfinished;
        releases.done.notify_all();
    });
}

void returnFreedMemoryInBackground() {
    releaseInBackground(returnFreedMemory);
}

void waitForReturnedMemory() {
    Releases& releases = Releases::instance();
    std::unique_lock lock(releases.mutex);
    releases.done.wait(lock, [&] { return releases.unfinished == 0; });
}

FreedMemoryKeptForReuse::FreedMemoryKeptForReuse() {
#if defined(__GLIBC__)
    if (!returningMemory)
        return;
    std::lock_guard lock(reuseMutex);
    if (reusers++ == 0)
        mallopt(M_TRIM_THRESHOLD, keptWhileReusing);
#endif
}

FreedMemoryKeptForReuse::~FreedMemoryKeptForReuse() {
#if defined(__GLIBC__)
    if (!returningMemory)
        return;
    std::lock_guard lock(reuseMutex);
    if (--reusers == 0)
        mallopt(M_TRIM_THRESHOLD, returnedAbove);
#endif
}

} // namespace quorva
