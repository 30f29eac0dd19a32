#pragma once

// Threads that stay for the life of the process and share the engine's parallel work:
// compressing the large columns of a save, rebuilding the changes of a load. Starting a
// thread per task cost more than the small tasks take.

#include <cstddef>
#include <functional>

namespace automerge::codec {

// Runs work(0) ... work(count - 1), on the calling thread and on the pool's threads at once,
// and returns when all have run. Rethrows an exception one of them threw, once all are done.
void runParallel(std::size_t count, const std::function<void(std::size_t)>& work);
// Runs `first` on the calling thread while the pool's threads start on work(0) ...
// work(count - 1); the calling thread then takes what is left of those. Returns, or rethrows
// an exception one of them threw, once all have run.
void runParallel(const std::function<void()>& first, std::size_t count,
                 const std::function<void(std::size_t)>& work);

} // namespace automerge::codec
