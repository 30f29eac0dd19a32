#pragma once

namespace quorva {

// Hands memory that large work has freed back to the system. The C library keeps freed blocks for
// later allocations, in every thread's arena; after a big import, report or read of the whole
// history the process would otherwise stay at its peak size for the rest of the session.
void returnFreedMemory();

// For a long-running program, called before its first allocation of any size: blocks of 4 MiB and
// more are mapped on their own and handed back when freed, and a thread's arena keeps at most 4 MiB
// free at its end. Without this the C library raises both bounds to the largest block freed so
// far (up to 32 MiB and 64 MiB), and returnFreedMemory cannot reach the free space at the end of
// another thread's arena: after one large import the program stayed at about three times its size.
void keepFreedMemoryBounded();

} // namespace quorva
