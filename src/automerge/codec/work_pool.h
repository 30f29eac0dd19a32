#pragma once

// Threads that stay for the life of the process and share the engine's parallel work: encoding
// and compressing the columns of a save. Starting a thread per task cost more than the small
// tasks take.

#include <cstddef>
#include <functional>

namespace automerge::codec {

// Runs work(0) ... work(count - 1), on the calling thread and on the pool's threads at once,
// and returns when all have run. Rethrows an exception one of them threw, once all are done.
// work(0) always runs on the calling thread (what it allocates comes from that thread's heap,
// where the caller's own data lives); the others go to whichever thread asks first.
// With `worthThreads` false (work done before the pool's threads would wake), or with the worker
// threads turned off, they all run one after another on the calling thread, and a short-lived
// process never starts the pool at all.
void runParallel(std::size_t count, const std::function<void(std::size_t)>& work, bool worthThreads = true);

} // namespace automerge::codec
