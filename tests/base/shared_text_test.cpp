/*
 * Checks that a SharedText behaves as a value while its copies share one block of characters. The
 * tests follow that block through copying, moving and the end of the original, compare texts by
 * content, and finally copy and drop handles on two threads at once.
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
        // The original dies with this scope, so the checks below read a block that only the copies
        // hold.
        copies.assign(1000, original);
    }
    for (const SharedText& copy : copies) {
        EXPECT_EQ(copy.data(), copies.front().data());
        EXPECT_EQ(copy, std::string(100, 'p'));
    }
    SharedText moved = std::move(copies.back());
    EXPECT_TRUE(copies.back().empty());
    EXPECT_EQ(moved.size(), 100u);
    // Index 100 is one past the text: the terminator must still be there after the move.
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
    // The init capture gives the worker its own handle, made before the thread starts; mutable
    // lets it be reassigned.
    std::thread worker([copy = text]() mutable {
        for (int i = 0; i < 10000; ++i) {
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

}  // namespace
}  // namespace zuno
