#include "shared/utilities/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorva {

void allocateFromOneArena() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quorva
