/*
 * Picks between heap and kernel mapping by byte count alone and keeps no record in the block, so
 * release has to reach the same choice from the size it is given.
 */
#include "base/large_block.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace zuno {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool mapLargeBlocks = false;
#else
constexpr bool mapLargeBlocks = true;
#endif

std::size_t wholePages(std::size_t bytes) {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 1048577 bytes round up to 257 pages, 1052672 bytes.
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* allocateLargeBlock(std::size_t bytes, bool filled) {
    if (mapLargeBlocks && bytes >= largeBlockBytes) {
        const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (filled ? MAP_POPULATE : 0);
        void* mapped = mmap(nullptr, wholePages(bytes), PROT_READ | PROT_WRITE, flags, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        return mapped;
    }
    return ::operator new(bytes);
}

void releaseLargeBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    // Same test as in allocateLargeBlock: a mapped block must not reach operator delete.
    if (mapLargeBlocks && bytes >= largeBlockBytes) {
        munmap(block, wholePages(bytes));
        return;
    }
    ::operator delete(block);
}

void adviseHugePages(const void* data, std::size_t bytes) noexcept {
    constexpr std::size_t hugePage = 2 * 1024 * 1024;
    if (bytes < 2 * hugePage) return;
    // Start rounds up and end rounds down, leaving neighbouring memory unadvised: 5 MiB starting
    // at address 1 MiB gives 2 to 6 MiB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace zuno
