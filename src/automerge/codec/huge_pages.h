#pragma once

// Large tables of a loaded document are written once, right after they are allocated. Each
// first write to a 4 KiB page is a page fault, and on virtual machines a fault costs several
// microseconds: filling a 20 MB table took longer than decoding what goes into it. Asking the
// kernel for 2 MiB pages on such a table (where transparent huge pages are on "madvise") turns
// 512 faults into one.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace automerge::codec {

inline void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHuge)
        return;
    auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // advice only: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

// Reserves room for `n` elements and advises huge pages on it before anything is written.
template <class Vector>
void reserveLarge(Vector& v, std::size_t n) {
    if (n <= v.capacity())
        return;
    v.reserve(n);
    adviseHugePages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(*v.data()));
}

} // namespace automerge::codec
