#include "automerge/codec/work_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace automerge::codec {

namespace {

class WorkPool {
public:
    static WorkPool& instance() {
        // Never destroyed: its threads wait on it until the process ends.
        static WorkPool* pool = new WorkPool;
        return *pool;
    }

    void run(const std::function<void()>* first, std::size_t count, const std::function<void(std::size_t)>& job) {
        if (count == 0) {
            if (first)
                (*first)();
            return;
        }
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::exception_ptr failure;
        std::mutex failureMutex;
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                try {
                    job(i);
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    if (!failure)
                        failure = std::current_exception();
                }
                done.fetch_add(1);
            }
        };
        // The calling thread takes a job itself unless it has its own work first.
        std::size_t helpers = std::min(first ? count : count - 1, threads_.size());
        if (helpers > 0) {
            {
                std::lock_guard lock(mutex_);
                for (std::size_t h = 0; h < helpers; ++h)
                    queue_.push_back(work);
            }
            wake_.notify_all();
        }
        if (first) {
            // The jobs may use what `first` leaves on the stack: they end before it unwinds.
            try {
                (*first)();
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
        work();
        if (helpers > 0) {
            // Helpers that have not started yet find nothing left and return at once.
            std::unique_lock lock(mutex_);
            finished_.wait(lock, [&] { return done.load() == count && running_ == 0 && queue_.empty(); });
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    WorkPool() {
        unsigned n = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] { loop(); });
        for (auto& t : threads_)
            t.detach(); // the pool lives until the process ends
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
            lock.unlock();
            job();
            lock.lock();
            --running_;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> queue_;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace

void runParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
    WorkPool::instance().run(nullptr, count, work);
}

void runParallel(const std::function<void()>& first, std::size_t count,
                 const std::function<void(std::size_t)>& work) {
    WorkPool::instance().run(&first, count, work);
}

} // namespace automerge::codec
