#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace quorva {

// Hands memory that large work has freed back to the system. The C library keeps freed blocks for
// later allocations, in every thread's arena; after a big import, report or read of the whole
// history the process would otherwise stay at its peak size for the rest of the session.
void returnFreedMemory();
// Letting go of large data (the documents of years of months) and handing the freed memory back
// take tens of milliseconds that nobody need wait for: releaseInBackground runs `release` on a
// thread of its own, after every job handed over before it, and returns at once. `release` itself
// is destroyed there too, before the job counts as done.
void releaseInBackground(std::function<void()> release);
// Lets go of `held` that way: nothing runs but its destructor, on that thread.
template <typename Held> void freeInBackground(Held held) {
    releaseInBackground([held = std::move(held)] {});
}
// returnFreedMemory, in the same order after what is being let go meanwhile.
void returnFreedMemoryInBackground();
// Waits until every job handed over so far has run (for measurements).
void waitForReturnedMemory();

// For a long-running program, called before its first allocation and before it starts threads.
// Each thread keeps an arena of its own: with one arena for all, the import's parsing and encoding
// threads spent half their time waiting on the allocator's lock. The end of a thread's arena goes
// back to the system once more than a megabyte of it is free, which returnFreedMemory cannot do for
// other threads' arenas; left to the C library, that threshold rises with the largest block freed,
// and after one large import the program stayed at about three times its size. Blocks of up to
// 4 MB come from the arenas rather than from a mapping of their own each, which the fixed threshold
// would otherwise make of every block above 128 KB.
void allocateForReturningMemory();

// Work that allocates and frees megabytes over and over (an import's months, each filled, encoded and
// let go on one of several threads) keeps what it frees for its next allocations while one of these
// lives, rather than handing the end of each arena back to the system and faulting those pages in
// again a moment later. When the last one ends, freed memory is handed back again as
// allocateForReturningMemory set it up; the work's own data should be let go after that. Does nothing
// in a process that did not call allocateForReturningMemory.
class FreedMemoryKeptForReuse {
public:
    FreedMemoryKeptForReuse();
    ~FreedMemoryKeptForReuse();
    FreedMemoryKeptForReuse(const FreedMemoryKeptForReuse&) = delete;
    FreedMemoryKeptForReuse& operator=(const FreedMemoryKeptForReuse&) = delete;
};

} // namespace quorva
