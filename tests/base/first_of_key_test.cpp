/*
 * Checks that FirstOfKey accepts the first element of each key and refuses repeats. It is handed
 * positions and reads earlier keys back from the caller's list through a callback.
 */
#include "base/first_of_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuno {
namespace {

// Takes the keys in order into a list as a decoder does, and returns the list.
std::vector<std::string> firstOfEach(const std::vector<std::string>& keys, std::size_t expected) {
    std::vector<std::string> kept;
    FirstOfKey distinct(expected, [&kept](std::uint32_t position) -> std::string_view { return kept[position]; });
    for (const std::string& key : keys) {
        // The position offered is the index push_back will fill, so each accepted key must be
        // appended before the next take, or the callback would read the wrong entry.
        if (distinct.take(key, static_cast<std::uint32_t>(kept.size()))) kept.push_back(key);
    }
    return kept;
}

TEST(FirstOfKeyTest, KeepsTheFirstOfEachKeyInOrder) {
    EXPECT_EQ(firstOfEach({"7", "8", "7", "", "9", "8", ""}, 7), (std::vector<std::string>{"7", "8", "", "9"}));
    EXPECT_EQ(firstOfEach({}, 0), std::vector<std::string>{});
}

TEST(FirstOfKeyTest, GrowsWhenMoreElementsComeThanExpected) {
    std::vector<std::string> keys;
    // The second round brings only repeats, so 5000 of 10000 keys stay although one was expected.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5000; ++i) keys.push_back("stream-" + std::to_string(i));
    }
    const std::vector<std::string> kept = firstOfEach(keys, 1);
    ASSERT_EQ(kept.size(), 5000u);
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(kept[static_cast<std::size_t>(i)], "stream-" + std::to_string(i));
}

}  // namespace
}  // namespace zuno
