#include "shared/utilities/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorva {

void keepFreedMemoryBounded() {
#if defined(__GLIBC__)
    constexpr int bound = 4 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, bound);
    mallopt(M_TRIM_THRESHOLD, bound);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quorva
