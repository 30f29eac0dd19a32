#include <gtest/gtest.h>

#include "shared/utilities/FreedMemory.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace quorva {
namespace {

// Released data must be gone before the memory is handed back, whatever each job takes; nobody who
// hands a job over waits for it, and whoever waits for them all finds them done.
TEST(FreedMemoryTest, BackgroundReleasesRunInOrderOffTheCallersThread) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    const auto job = [&](int number, std::chrono::milliseconds takes) {
        return [&, number, takes] {
            std::this_thread::sleep_for(takes);
            const std::lock_guard lock(mutex);
            order.push_back(number);
            threads.push_back(std::this_thread::get_id());
        };
    };
    releaseInBackground(job(1, std::chrono::milliseconds(50)));
    releaseInBackground(job(2, std::chrono::milliseconds(0)));
    returnFreedMemoryInBackground();
    releaseInBackground(job(3, std::chrono::milliseconds(0)));
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(order.empty()) << "the caller does not wait for the jobs";
    }
    waitForReturnedMemory();

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (const std::thread::id& thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace
} // namespace quorva
