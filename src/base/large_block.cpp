#include "base/large_block.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace zuno {
namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool mapLargeBlocks = false;
#else
constexpr bool mapLargeBlocks = true;
#endif

std::size_t wholeHugePages(std::size_t bytes) {
    return (bytes + hugePage - 1) / hugePage * hugePage;
}

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
    if (mapLargeBlocks && bytes >= largeBlockBytes) {
        // Map one huge page more than needed and cut it down to an aligned run of whole pages.
        const std::size_t size = wholeHugePages(bytes);
        void* mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        auto* start = static_cast<char*>(mapped);
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        char* aligned = start + (hugePage - address % hugePage) % hugePage;
        if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
        char* end = aligned + size;
        char* mappedEnd = start + size + hugePage;
        if (end < mappedEnd) munmap(end, static_cast<std::size_t>(mappedEnd - end));
        madvise(aligned, size, MADV_HUGEPAGE);
        return aligned;
    }
    return ::operator new(bytes);
}

void releaseLargeBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (mapLargeBlocks && bytes >= largeBlockBytes) {
        munmap(block, wholeHugePages(bytes));
        return;
    }
    ::operator delete(block);
}

void adviseHugePages(const void* data, std::size_t bytes) noexcept {
    if (bytes < 2 * hugePage) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace zuno
