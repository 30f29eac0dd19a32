#pragma once

#include <atomic>
#include <functional>

namespace quorva {

// Runs posted jobs one at a time, in the order they were posted. Every data folder's storage and
// tracking service live on one of these, so their synchronous operations never overlap.
class SerialExecutor {
public:
    using Job = std::function<void()>;

    virtual ~SerialExecutor() = default;
    // May be called from any thread.
    virtual void post(Job job) = 0;

    // From now on, work posted as a read (readOn) that has not started yet is given up instead of
    // run: the program is ending, and only what it writes still has to reach the disk.
    void abandonWaitingReads() { m_readsAbandoned = true; }
    bool readsAbandoned() const { return m_readsAbandoned; }

private:
    std::atomic<bool> m_readsAbandoned{false};
};

} // namespace quorva
