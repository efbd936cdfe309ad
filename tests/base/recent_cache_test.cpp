/*
 * Traces eviction in a cache of two entries, where `put` and `use` renew an entry but `find` does
 * not.
 */
#include "base/recent_cache.h"

#include <string>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(RecentCache, KeepsTheNewestStoredOrUsedEntries) {
    RecentCache<int> cache(2);
    cache.put("a", 1);
    cache.put("b", 2);
    ASSERT_NE(cache.find("a"), nullptr);
    // The cache is full, so storing "c" evicts "a", the oldest, although it was just found.
    cache.put("c", 3);
    EXPECT_EQ(cache.find("a"), nullptr) << "find does not keep an entry";

    ASSERT_NE(cache.use("b"), nullptr);
    cache.put("d", 4);
    ASSERT_NE(cache.find("b"), nullptr) << "use keeps an entry";
    EXPECT_EQ(cache.find("c"), nullptr);

    cache.put("b", 5);
    EXPECT_EQ(cache.size(), 2u) << "storing again replaces";
    EXPECT_EQ(*cache.find("b"), 5);
    EXPECT_EQ(cache.use("x"), nullptr);
}

}  // namespace
}  // namespace zuno
