#pragma once

namespace quorva {

// Hands memory that large work has freed back to the system. The C library keeps freed blocks for
// later allocations, in every thread's arena; after a big import, report or read of the whole
// history the process would otherwise stay at its peak size for the rest of the session.
void returnFreedMemory();

// For a long-running program, called before its first allocation and before it starts threads:
// every thread allocates from the one main arena. returnFreedMemory can hand back the free space at
// the end of that arena only; other threads' arenas kept theirs (their threshold rising with the
// largest block freed), and after one large import the program stayed at about three times its
// size. Giving back memory with low fixed thresholds instead cost the import a third more CPU time.
void allocateFromOneArena();

} // namespace quorva
