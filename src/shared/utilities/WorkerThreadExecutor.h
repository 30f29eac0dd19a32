#pragma once

#include "shared/utilities/SerialExecutor.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quorva {

// A serial executor with one worker thread of its own. Destruction runs the jobs still queued, then
// joins the thread; it must not happen on the worker thread itself.
class WorkerThreadExecutor : public SerialExecutor {
public:
    WorkerThreadExecutor();
    ~WorkerThreadExecutor() override;
    WorkerThreadExecutor(const WorkerThreadExecutor&) = delete;
    WorkerThreadExecutor& operator=(const WorkerThreadExecutor&) = delete;

    void post(Job job) override;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quorva
