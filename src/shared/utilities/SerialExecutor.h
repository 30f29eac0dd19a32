#pragma once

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
};

} // namespace quorva
