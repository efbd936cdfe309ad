/*
 * Checks a text type whose copies share one block of characters, and a pool that packs many such
 * texts into common chunks. The cases cover sharing, comparison, use from two threads and order of
 * release. Most of them turn on lifetime: the original, the neighbours or the pool go away first,
 * and the texts that remain must still read correctly.
 */
#include "base/shared_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace zuno {
namespace {

TEST(SharedTextTest, CopiesShareOneBlockAndOutliveTheOriginal) {
    std::vector<SharedText> copies;
    {
        SharedText original(std::string(100, 'p'));
        copies.assign(1000, original);
    }
    for (const SharedText& copy : copies) {
        EXPECT_EQ(copy.data(), copies.front().data());
        EXPECT_EQ(copy, std::string(100, 'p'));
    }
    SharedText moved = std::move(copies.back());
    EXPECT_TRUE(copies.back().empty());
    EXPECT_EQ(moved.size(), 100u);
    // The byte after the last character is a terminator, so `data()` also works as a C string.
    EXPECT_EQ(moved.data()[100], '\0');
}

TEST(SharedTextTest, ComparesByContentWithEveryTextForm) {
    const SharedText text("playlist-1");
    EXPECT_EQ(text, "playlist-1");
    EXPECT_EQ(text, std::string("playlist-1"));
    EXPECT_EQ(text, std::string_view("playlist-1"));
    EXPECT_EQ(text, SharedText("playlist-1"));
    EXPECT_NE(text, "playlist-2");
    EXPECT_LT(text, "playlist-2");
    EXPECT_EQ(SharedText(), "");
    EXPECT_EQ(SharedText(""), SharedText());

    std::unordered_set<SharedText> set{SharedText("a"), SharedText("a"), SharedText("b")};
    EXPECT_EQ(set.size(), 2u);
    std::ostringstream out;
    out << text;
    EXPECT_EQ(out.str(), "playlist-1");
}

TEST(SharedTextTest, CopiesMadeAndDroppedOnAnotherThreadKeepTheTextAlive) {
    const SharedText text("category");
    std::thread worker([copy = text]() mutable {
        for (int i = 0; i < 10000; ++i) {
            // Both threads take and drop shares of one block at the same time; a lost update could
            // free it too early or never.
            SharedText another = copy;
            copy = another;
        }
    });
    for (int i = 0; i < 10000; ++i) {
        SharedText another = text;
    }
    worker.join();
    EXPECT_EQ(text, "category");
}

// Enough texts to fill several chunks, with a long one among them; they outlive the pool, and
// each chunk goes with the last of its texts (a leak or an early free shows under the sanitizers).
TEST(SharedTextTest, PooledTextsOutliveThePoolAndTheirNeighbours) {
    std::vector<SharedText> texts;
    std::vector<std::string> expected;
    {
        TextPool pool;
        EXPECT_TRUE(pool.make("").empty());
        for (int i = 0; i < 5000; ++i) {
            expected.push_back(i == 2499 ? std::string(5000, 'x') : "p1:MOVIE:" + std::to_string(i));
            texts.push_back(pool.make(expected.back()));
        }
    }
    // Drops every even text, leaving gaps between living neighbours. The long text at 2499 has an
    // odd index, so it survives and is compared below.
    for (std::size_t i = 0; i < texts.size(); i += 2) texts[i] = SharedText();
    std::vector<SharedText> copies(texts.begin(), texts.end());
    texts.clear();
    for (std::size_t i = 1; i < copies.size(); i += 2) {
        EXPECT_EQ(copies[i], expected[i]);
        EXPECT_EQ(copies[i].data()[copies[i].size()], '\0');
    }
    EXPECT_EQ(copies[2501], SharedText("p1:MOVIE:2501"));
}

}  // namespace
}  // namespace zuno
