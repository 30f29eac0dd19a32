#include "shared/utilities/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorva {

void allocateForReturningMemory() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quorva
