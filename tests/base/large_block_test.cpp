// Large blocks: every size is usable to its last byte, and arrays on them keep their elements
// as they grow across the mapped-block threshold.

#include "base/large_block.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(LargeBlockTest, BlocksOfEverySizeAreWholeAndLargeOnesWholePages) {
    for (std::size_t bytes : {1u, 4096u, (1u << 20) - 1, 1u << 20, (3u << 20) + 5}) {
        auto* block = static_cast<unsigned char*>(allocateLargeBlock(bytes));
        std::memset(block, 0xAB, bytes);
        EXPECT_EQ(block[bytes - 1], 0xAB) << bytes;
#if !defined(__SANITIZE_ADDRESS__)
        if (bytes >= (1u << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096u, 0u) << bytes;
        }
#endif
        releaseLargeBlock(block, bytes);
    }
}

TEST(LargeBlockTest, ArraysKeepTheirElementsWhileGrowing) {
    LargeBlockArray<std::string> texts;
    for (int i = 0; i < 100000; ++i) texts.push_back("title " + std::to_string(i));
    EXPECT_EQ(texts.front(), "title 0");
    EXPECT_EQ(texts[54321], "title 54321");
    adviseHugePages(texts.data(), texts.capacity() * sizeof(std::string));
    EXPECT_EQ(texts.back(), "title 99999");
}

}  // namespace
}  // namespace zuno
