#include "automerge/codec/work_pool.h"
#include "automerge/worker_threads.h"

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

std::atomic<bool> workerThreadsEnabled{true};

// Independent documents (an import's months) keep up to this many threads busy beside the caller;
// the columns of one save, small jobs that each allocate a column, use at most kColumnHelpers.
constexpr unsigned kMaxWorkerThreads = 7;
constexpr std::size_t kColumnHelpers = 3;

class WorkPool {
public:
    static WorkPool& instance() {
        // Never destroyed: its threads wait on it until the process ends.
        static WorkPool* pool = new WorkPool;
        return *pool;
    }

    void run(std::size_t count, const std::function<void(std::size_t)>& job, std::size_t maxHelpers) {
        if (count == 0)
            return;
        Run run(count, job);
        // The calling thread takes jobs too.
        std::size_t helpers = std::min({count - 1, threads_.size(), maxHelpers});
        if (helpers > 0) {
            {
                std::lock_guard lock(mutex_);
                queue_.insert(queue_.end(), helpers, &run);
            }
            wake_.notify_all();
        }
        run.runJob(0);
        run.work();
        if (helpers > 0) {
            // Every job has been taken. Helpers that have not come for theirs yet are not
            // waited for (on a busy machine they may not run for a while): their places in
            // the queue are taken back. Only the ones still working are waited for.
            std::unique_lock lock(mutex_);
            queue_.erase(std::remove(queue_.begin(), queue_.end(), &run), queue_.end());
            finished_.wait(lock, [&] { return run.active == 0; });
        }
        if (run.failure)
            std::rethrow_exception(run.failure);
    }

private:
    // One call of run(): its jobs, handed out one at a time to whichever thread asks first.
    struct Run {
        Run(std::size_t n, const std::function<void(std::size_t)>& j) : count(n), job(j) {}

        void work() {
            for (std::size_t i; (i = next.fetch_add(1)) < count;)
                runJob(i);
        }
        void runJob(std::size_t i) {
            try {
                job(i);
            } catch (...) {
                fail();
            }
        }
        void fail() {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }

        const std::size_t count;
        const std::function<void(std::size_t)>& job;
        std::atomic<std::size_t> next{1}; // job 0 is the calling thread's
        std::mutex failureMutex;
        std::exception_ptr failure;
        std::size_t active = 0; // helpers inside work(); guarded by the pool's mutex
    };

    WorkPool() {
        unsigned n = std::min(kMaxWorkerThreads, std::max(1u, std::thread::hardware_concurrency()) - 1);
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] { loop(); });
        for (auto& t : threads_)
            t.detach(); // the pool lives until the process ends
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            Run* run = queue_.front();
            queue_.pop_front();
            ++run->active;
            lock.unlock();
            run->work();
            lock.lock();
            --run->active;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Run*> queue_;
    std::vector<std::thread> threads_;
};

} // namespace

namespace {

void runOnPool(std::size_t count, const std::function<void(std::size_t)>& work, bool worthThreads,
               std::size_t maxHelpers) {
    if (!worthThreads || !workerThreadsEnabled.load(std::memory_order_relaxed)) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    WorkPool::instance().run(count, work, maxHelpers);
}

} // namespace

void runParallel(std::size_t count, const std::function<void(std::size_t)>& work, bool worthThreads) {
    runOnPool(count, work, worthThreads, kColumnHelpers);
}

} // namespace automerge::codec

namespace automerge {

void setWorkerThreadsEnabled(bool enabled) {
    codec::workerThreadsEnabled.store(enabled, std::memory_order_relaxed);
}

void runOnWorkerThreads(std::size_t count, const std::function<void(std::size_t)>& work) {
    codec::runOnPool(count, work, count > 1, codec::kMaxWorkerThreads);
}

} // namespace automerge
