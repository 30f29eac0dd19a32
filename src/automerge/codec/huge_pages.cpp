/*
 * Hands out large blocks and takes them back. On Linux the size alone decides between operator new
 * and a mapping of its own, and no record of the choice is kept, so freeLarge needs the same byte
 * count allocateLarge was given. Elsewhere both use the plain operators.
 */
#include "automerge/codec/huge_pages.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace automerge::codec {

namespace {

// The mask works because kHugePage is a power of two: 3 MiB becomes 4 MiB, and 4 MiB stays.
std::size_t roundUp(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < 2 * kHugePage)
        return;
    // Start rounds up and end rounds down: a range from 1 MiB to 7 MiB is advised from 2 to 6.
    auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin,
                MADV_HUGEPAGE); // advice only: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

#if defined(__linux__)

void* allocateLarge(std::size_t bytes) {
    if (bytes < kLargeFrom)
        return ::operator new(bytes == 0 ? 1 : bytes);
    // Keeps the rounding and the spare page below from wrapping around.
    if (bytes > (SIZE_MAX >> 1))
        throw std::bad_alloc();
    const std::size_t size = roundUp(bytes);
    // Mapped with a spare huge page, then trimmed to a 2 MiB aligned start.
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    // With 4 MiB mapped at 5 MiB, the mapping ends at 11, the block is 6 to 10, and 1 MiB goes at
    // each end.
    const std::size_t tail = start + size + kHugePage - (aligned + size);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE); // advice only: failure is harmless
#endif
    return reinterpret_cast<void*>(aligned);
}

void freeLarge(void* p, std::size_t bytes) noexcept {
    if (!p)
        return;
    if (bytes < kLargeFrom) {
        ::operator delete(p);
        return;
    }
    munmap(p, roundUp(bytes));
}

#else

void* allocateLarge(std::size_t bytes) {
    return ::operator new(bytes == 0 ? 1 : bytes);
}

void freeLarge(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

#endif

} // namespace automerge::codec
