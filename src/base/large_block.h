#pragma once

// Memory for the big arrays of an import (parsed entries, texts, catalog rows). Blocks of 1 MiB
// and more come straight from the kernel in ordinary pages and go back to it when released;
// smaller ones come from the heap. A block reserved larger than it is filled costs only the
// pages written. No huge-page advice: measured on our virtual machines, a 2 MiB page fault
// costs 3 to 7 times more per byte than 4 KiB ones whenever the kernel has to reclaim or the
// host has taken back freed memory (right after another large process ends), and saves little
// otherwise. Under the address sanitizer every block stays on the heap, where the sanitizer
// watches it. Any thread.

#include <cstddef>
#include <vector>

namespace zuno {

// Blocks of at least this size come from the kernel; only their touched pages take memory.
inline constexpr std::size_t largeBlockBytes = 1024 * 1024;

// Raises std::bad_alloc when the memory cannot be had. Release with the same size. `filled`:
// the caller will write the whole block, so a mapped block gets all its pages at once, which
// costs less than taking them one page fault at a time.
void* allocateLargeBlock(std::size_t bytes, bool filled = false);
void releaseLargeBlock(void* block, std::size_t bytes) noexcept;

// Asks the kernel to back the 2 MiB-aligned part of memory that came from elsewhere (a
// std::vector's buffer) with huge pages. Only advice: below 4 MiB, or where the kernel declines,
// nothing changes.
void adviseHugePages(const void* data, std::size_t bytes) noexcept;

template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() noexcept = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(allocateLargeBlock(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { releaseLargeBlock(block, count * sizeof(T)); }
    friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) noexcept { return true; }
};

template <typename T>
using LargeBlockArray = std::vector<T, LargeBlockAllocator<T>>;

}  // namespace zuno
