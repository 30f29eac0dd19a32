#include "shared/utilities/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorva {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quorva
