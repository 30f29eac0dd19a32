#include "shared/utilities/FreedMemory.h"

#include "automerge/codec/huge_pages.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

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

// The jobs of releaseInBackground, run in order by one thread that stays once started. Never
// destroyed: that thread waits on it until the process ends.
struct Releases {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable done;
    std::deque<std::function<void()>> jobs;
    bool running = false; // a job is under way
    bool started = false; // the thread is

    static Releases& instance() {
        static Releases* releases = new Releases;
        return *releases;
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            queued.wait(lock, [&] { return !jobs.empty(); });
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            running = true;
            lock.unlock();
            try {
                job();
            } catch (...) {
                // Letting go of memory has nobody to tell of a failure; the memory stays taken.
            }
            job = nullptr;
            lock.lock();
            running = false;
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
    automerge::codec::adviseHugePages(data, size);
}

void releaseInBackground(std::function<void()> release) {
    Releases& releases = Releases::instance();
    const std::lock_guard lock(releases.mutex);
    releases.jobs.push_back(std::move(release));
    if (!std::exchange(releases.started, true))
        std::thread([&releases] { releases.run(); }).detach();
    releases.queued.notify_one();
}

void returnFreedMemoryInBackground() {
    releaseInBackground(returnFreedMemory);
}

void waitForReturnedMemory() {
    Releases& releases = Releases::instance();
    std::unique_lock lock(releases.mutex);
    releases.done.wait(lock, [&] { return releases.jobs.empty() && !releases.running; });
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
