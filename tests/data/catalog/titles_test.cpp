#include "data/catalog/titles.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/regex.h"
#include "base/text.h"

namespace zuno::titles {
namespace {

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(TitlesTest, QualityTagsAndYears) {
    // title, withoutQuality, cleanTitle, titleYear
    const std::vector<std::tuple<const char*, const char*, const char*, std::optional<int>>> cases = {
        {"Dune Part Two 2160p HEVC", "Dune Part Two", "Dune Part Two", std::nullopt},
        {"HD", "", "", std::nullopt},
        {"Arrival FHD (HEVC)", "Arrival", "Arrival", std::nullopt},
        {"The Matrix (1999) [Remastered]", "The Matrix (1999) [Remastered]", "The Matrix", 1999},
        {"Blade Runner 2049", "Blade Runner 2049", "Blade Runner", 2049},
        {"Heat [1995] 4K", "Heat [1995]", "Heat", 1995},
        {"(2001) Space Odyssey", "(2001) Space Odyssey", "Space Odyssey", 2001},
        {"Shadowland 2184", "Shadowland 2184", "Shadowland 2184", std::nullopt},
        {"Hdtv Special", "Hdtv Special", "Hdtv Special", std::nullopt},
        {"", "", "", std::nullopt},
    };
    for (const auto& [title, unqualified, clean, year] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(withoutQuality(title), unqualified);
        EXPECT_EQ(cleanTitle(title), clean);
        EXPECT_EQ(titleYear(title), year);
    }
}

TEST(TitlesTest, LatinOnlyDropsOtherScripts) {
    const std::vector<std::tuple<const char*, const char*>> cases = {
        {"Brother | Брат", "Brother"},
        {"Брат | Brother (1997)", "Brother (1997)"},
        {"Leon (Леон) - The Professional", "Leon - The Professional"},
        {"Amélie", "Amélie"},
        {"Брат", "Брат"},
        {"千と千尋 Spirited Away", "Spirited Away"},
    };
    for (const auto& [title, expected] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(latinOnly(title), expected);
    }
}

TEST(TitlesTest, NormalizedTitle) {
    const std::vector<std::tuple<const char*, const char*>> cases = {
        {"Amélie & Co.", "amelie and co"},
        {"  Le Fabuleux Destin d'Amélie Poulain ", "le fabuleux destin d amelie poulain"},
        {"Tom&Jerry", "tom and jerry"},
        {"ÉLITE — Season 2", "elite season 2"},
        {"12 Monkeys ½", "12 monkeys ½"},
        {"Брат 2", "брат 2"},
        {"***", ""},
    };
    for (const auto& [title, expected] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(normalizedTitle(title), expected);
    }
}

// normalizedTitle and withoutMarksLower walk the characters by hand; they must agree with the
// regular expressions they stand for.
TEST(TitlesTest, CharacterWalkAgreesWithThePatterns) {
    const Regex marks(R"(\p{M}+)", Regex::Unicode);
    const Regex notLetterOrNumber(R"([^\p{L}\p{N}]+)", Regex::Unicode);
    const Regex letterOrNumber(R"([\p{L}\p{N}])", Regex::Unicode);
    const std::vector<std::string> samples = {
        "Amélie & Co.", "Crème Brûlée!!", "Ǆungla", "İstanbul", "ΟΔΥΣΣΕΑΣ", "Ⅻ½٣", "Tōkyō–Ōsaka", "ﬁlm", "a\u0301\u20DD",
        "Ελληνικά: Ζ", "x\xC3(y", "日本語テキスト", "tab\there", "🎬 Movie",
    };
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        const std::string reference = text::toLower(marks.replace(text::nfd(sample), "", true));
        EXPECT_EQ(withoutMarksLower(sample), reference);
        std::string spaced = reference;
        for (std::size_t at; (at = spaced.find('&')) != std::string::npos;) spaced.replace(at, 1, " and ");
        EXPECT_EQ(normalizedTitle(sample), std::string(text::trim(notLetterOrNumber.replace(spaced, " ", true))));
    }
    for (char32_t c : {U'a', U'Z', U'5', U'_', U' ', U'é', U'ß', U'Ⅻ', U'½', U'٣', U'\u0301', U'・', U'—', U'日', U'ʰ'}) {
        std::string encoded = text::toUtf8(std::u16string(1, static_cast<char16_t>(c)));
        SCOPED_TRACE(encoded);
        EXPECT_EQ(isLetterOrNumber(c), letterOrNumber.test(encoded));
    }
}

TEST(TitlesTest, VariantsFindTheNameBehindTheNoise) {
    // title, a key that must be there, a key that must not
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"EN | Le Fabuleux Destin d'Amélie Poulain FHD", "le fabuleux destin d amelie poulain", "en le fabuleux destin d amelie poulain fhd"},
        {"Blade Runner 2049", "blade runner", ""},
        {"Blade Runner 2049", "blade runner 2049", ""},
        {"The Matrix (1999) [Remastered]", "the matrix", "the matrix 1999"},
        {"NF | The Crown S02E03", "the crown", ""},
        {"|NF| Narcos - Season 2", "narcos", ""},
        {"01. Toy Story", "toy story", ""},
        {"Brother | Брат", "brother", ""},
        {"EN - FR: Amélie 4K", "amelie", ""},
        {"[VIP] Dark (DE)", "dark", ""},
    };
    for (const auto& [title, present, absent] : cases) {
        SCOPED_TRACE(title);
        const auto keys = titleVariants(title);
        EXPECT_TRUE(contains(keys, present)) << testing::PrintToString(keys);
        if (*absent) {
            EXPECT_FALSE(contains(keys, absent)) << testing::PrintToString(keys);
        }
        auto sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "keys repeat";
        EXPECT_EQ(std::count(keys.begin(), keys.end(), ""), 0);
    }
    EXPECT_EQ(titleVariants("Plain Title"), std::vector<std::string>{"plain title"});
    EXPECT_TRUE(titleVariants("").empty());
    EXPECT_TRUE(titleVariants("4K").empty());
}

TEST(TitlesTest, ThirdFormKeepsOnlyTheLatinName) {
    const auto keys = titleVariants("Brother | Брат");
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.front(), "brother брат");
    EXPECT_EQ(keys[1], "brother");
}

}  // namespace
}  // namespace zuno::titles
