#pragma once

// Memory for the big arrays of an import (parsed entries, texts, catalog rows). A 200 000-title
// list touches some 100 MiB of fresh memory, and on virtual machines a page fault per 4 KiB
// costs more than the parsing: blocks of 1 MiB and more come straight from the kernel, 2 MiB
// aligned, with advice to back them with 2 MiB pages; smaller ones come from the heap. Under
// the address sanitizer every block stays on the heap, where the sanitizer watches it. Any
// thread.

#include <cstddef>
#include <vector>

namespace zuno {

// Blocks of at least this size come from the kernel; only their touched pages take memory.
inline constexpr std::size_t largeBlockBytes = 1024 * 1024;

// Raises std::bad_alloc when the memory cannot be had. Release with the same size.
void* allocateLargeBlock(std::size_t bytes);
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
