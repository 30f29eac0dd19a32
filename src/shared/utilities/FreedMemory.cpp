#include "shared/utilities/FreedMemory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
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
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable done;
    std::deque<std::function<void()>> jobs; // guarded by mutex
    int unfinished = 0;                     // guarded by mutex; the job running counts too

    static Releases& instance() {
        static Releases* releases = new Releases;
        return *releases;
    }

private:
    Releases() {
        std::thread([this] { run(); }).detach();
    }

    void run() {
        for (;;) {
            std::function<void()> release;
            {
                std::unique_lock lock(mutex);
                queued.wait(lock, [this] { return !jobs.empty(); });
                release = std::move(jobs.front());
                jobs.pop_front();
            }
            try {
                release();
            } catch (...) {
                // Letting go of memory has nobody to tell of a failure; the memory stays taken.
            }
            // What it held goes now, before anyone waiting is told it is done.
            release = nullptr;
            const std::lock_guard lock(mutex);
            --unfinished;
            done.notify_all();
        }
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

void adviseLargePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Transparent huge pages are 2 MB here, as for the engine's large tables.
    constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
    if (size < 2 * largePage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + largePage - 1) & ~(largePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(largePage - 1);
    // Advice only: failure is harmless.
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void releaseInBackground(std::function<void()> release) {
    Releases& releases = Releases::instance();
    {
        const std::lock_guard lock(releases.mutex);
        releases.jobs.push_back(std::move(release));
        ++releases.unfinished;
    }
    releases.queued.notify_one();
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
