#pragma once

// Large tables of a loaded document are written once, right after they are allocated. Each
// first write to a 4 KiB page is a page fault, and on virtual machines a fault costs several
// microseconds (filling 100 MB took 300 ms here, in 4 KiB pages, and 6 ms in 2 MiB pages).
// So large tables take their memory from the kernel in whole 2 MiB pages (where transparent
// huge pages are on "madvise"), rather than from malloc: how malloc serves a large block
// depends on what the process did before (its mmap and trim thresholds move with the blocks it
// has seen freed), so a load after some other work could find its memory handed back to the
// kernel and fault it in again, page by page, on every load.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace automerge::codec {

// Blocks from kLargeFrom on come from the kernel, 2 MiB aligned and rounded up to whole huge
// pages (at most 1.5 MiB more than asked for, in a document of a few thousand records or more).
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kLargeFrom = std::size_t{512} << 10;

// `bytes` of uninitialised memory; throws std::bad_alloc. Free with freeLarge(p, bytes).
void* allocateLarge(std::size_t bytes);
void freeLarge(void* p, std::size_t bytes) noexcept;

// A block from allocateLarge, owned: its deleter knows the size freeLarge needs.
struct FreeLarge {
    std::size_t bytes = 0;
    void operator()(void* p) const noexcept { freeLarge(p, bytes); }
};
template <class T> using LargeBlock = std::unique_ptr<T, FreeLarge>;

template <class T> LargeBlock<T> allocateLargeBlock(std::size_t bytes) {
    return LargeBlock<T>(static_cast<T*>(allocateLarge(bytes)), FreeLarge{bytes});
}

// Advises huge pages on the 2 MiB pages that lie wholly inside [data, data + bytes).
void adviseHugePages(const void* data, std::size_t bytes);

template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

// A vector whose buffer, once large, is whole huge pages of its own.
template <class T> using LargeVector = std::vector<T, LargeAllocator<T>>;

// Reserves room for `n` elements before anything is written (for a LargeVector, a large
// buffer is in huge pages already; for others, huge pages are advised on it).
template <class Vector> void reserveLarge(Vector& v, std::size_t n) {
    if (n <= v.capacity())
        return;
    v.reserve(n);
    adviseHugePages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(*v.data()));
}

} // namespace automerge::codec
