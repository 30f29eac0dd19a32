#pragma once

namespace quorva {

// Hands memory that large work has freed back to the system. The C library keeps freed blocks for
// later allocations, in every thread's arena; after a big import, report or read of the whole
// history the process would otherwise stay at its peak size for the rest of the session.
void returnFreedMemory();

} // namespace quorva
