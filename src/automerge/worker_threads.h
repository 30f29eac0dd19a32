#pragma once

#include <cstddef>
#include <functional>

namespace automerge {

// A large document's save is spread over a few worker threads that stay for the life of the
// process. A process that saves once and exits (one command-line call) loses more starting them,
// and stopping them at exit, than they win: it turns them off before its first save, and every
// save then runs on the thread that calls it. The saved bytes are the same either way.
void setWorkerThreadsEnabled(bool enabled);

// Runs work(0) ... work(count - 1) on the calling thread and up to seven worker threads at once (one
// after another while they are turned off), and returns when all have run; rethrows an exception one of
// them threw. For work on independent documents, each used by one call only: several saves at once.
void runOnWorkerThreads(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace automerge
