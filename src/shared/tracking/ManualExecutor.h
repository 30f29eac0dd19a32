#pragma once

#include "shared/utilities/SerialExecutor.h"

#include <deque>
#include <mutex>

namespace quorva {

// A serial executor that runs nothing until told to, on the thread that tells it. Tests use it to
// decide exactly when each storage operation completes, and in which order.
class ManualExecutor : public SerialExecutor {
public:
    void post(Job job) override;

    qsizetype pending() const;
    // Runs the oldest queued job; false when there was none.
    bool runNext();
    // Runs the job at `index` in the queue ahead of older ones, as if it had been quicker.
    bool runAt(qsizetype index);
    // Runs jobs until the queue is empty, including jobs posted meanwhile; returns how many ran.
    int runAll();

private:
    mutable std::mutex m_mutex;
    std::deque<Job> m_jobs;
};

} // namespace quorva
