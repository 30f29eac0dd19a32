#include "shared/utilities/FreedMemory.h"

#include "automerge/codec/huge_pages.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorva {

namespace {

constexpr int returnedAbove = 1024 * 1024;
constexpr int keptWhileReusing = 64 * 1024 * 1024;

std::atomic<bool> returningMemory{false};

std::mutex returningMutex;
std::condition_variable returned;
int returnsUnderWay = 0; // guarded by returningMutex
std::mutex reuseMutex;
int reusers = 0; // guarded by reuseMutex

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

void returnFreedMemoryInBackground() {
    {
        const std::lock_guard lock(returningMutex);
        ++returnsUnderWay;
    }
    std::thread([] {
        returnFreedMemory();
        const std::lock_guard lock(returningMutex);
        --returnsUnderWay;
        returned.notify_all();
    }).detach();
}

void waitForReturnedMemory() {
    std::unique_lock lock(returningMutex);
    returned.wait(lock, [] { return returnsUnderWay == 0; });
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
