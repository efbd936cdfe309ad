/*
 * Pins down how raw provider texts become typed catalogue fields: the time an item was added, its
 * rating, its year, list texts and TMDB ids. The rules are plain functions without shared state,
 * so each test is a table of inputs and expected results. An unusable text gives an empty result
 * and not an error, and where several sources exist the next one may step in.
 */
#include "data/catalog/import_field_rules.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "data/catalog/sort_rules.h"

namespace zuno {
namespace {

using Text = std::optional<std::string_view>;
// Stands on both sides of the tables: an input the provider did not send, and a result that was
// refused.
constexpr auto none = std::nullopt;

TEST(SortRulesTest, AddedIsAPositiveWholeNumber) {
    // A value has to be usable as a whole. The 20-digit row is beyond the 64-bit maximum of
    // 9,223,372,036,854,775,807 and is dropped, not clamped, and a fraction is refused, not
    // rounded down.
    const std::vector<std::tuple<const char*, Text, std::optional<long long>>> cases = {
        {"seconds with spaces", " 1644767758 ", 1644767758},
        {"plus sign", "+7", 7},
        {"zero", "0", none},
        {"negative", "-5", none},
        {"letters", "abc", none},
        {"fraction", "1644767758.5", none},
        {"blank", "", none},
        {"beyond 64 bits", "99999999999999999999", none},
        {"absent", none, none},
    };
    for (const auto& [name, text, expected] : cases) {
        // Adds the row's name to a failure message; without it the failures of one loop would look
        // alike.
        SCOPED_TRACE(name);
        EXPECT_EQ(SortRules::added(text), expected);
    }
}

TEST(SortRulesTest, RatingPrefersTheTenPointScale) {
    // A usable ten-point value wins even when the other is present: " 6.4 " with "1" gives 6.4,
    // not 2. Zero counts as no rating, so "0" with "4" falls back and is doubled to 8. Each scale
    // has its own upper limit, which is why "11" with "6" leaves nothing.
    const std::vector<std::tuple<const char*, Text, Text, std::optional<double>>> cases = {
        {"ten-point", "7.4", none, 7.4},
        {"ten-point with spaces", " 6.4 ", "1", 6.4},
        {"ten is the top", "10", none, 10.0},
        {"zero falls back to five-point", "0", "4", 8.0},
        {"five-point only", none, "2.5", 5.0},
        {"above ten, no five-point", "11", none, none},
        {"above ten and above five", "11", "6", none},
        {"negative", "-3", none, none},
        {"comma decimal", "7,4", none, none},
        {"not numbers", "abc", "NaN", none},
        {"infinite", "inf", "infinity", none},
        {"absent", none, none, none},
    };
    for (const auto& [name, ten, five, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SortRules::rating(ten, five), expected);
    }
}

TEST(SortRulesTest, YearComesFromTheFirstSourceThatHasOne) {
    // The sources are tried as year, release date, title, and one that is out of range or
    // unreadable passes to the next: "1899" yields to 2001. In a title, brackets are searched
    // before a dash, and the last bracketed year wins. A dash counts with space on both sides and
    // the year at the very end, so the number in "Film 2004" stays part of the name.
    const std::vector<std::tuple<const char*, Text, Text, Text, std::optional<int>>> cases = {
        {"full date as year", "2019-05-01", none, "Film (2001)", 2019},
        {"year with leading space", " 2019", none, none, 2019},
        {"year out of range falls through", "1899", "2001-01-01", none, 2001},
        {"release date", none, "1999-05-01", none, 1999},
        {"unusable texts fall to the title", "n/a", "soon", "Film (2010)", 2010},
        {"parentheses", none, none, "Movie (1999)", 1999},
        {"square brackets", none, none, "Movie [2021]", 2021},
        {"last bracketed year wins", none, none, "A (1999) remake (2004) x", 2004},
        {"brackets before dash", none, none, "Title (1999) - 2004", 1999},
        {"spaced hyphen at the end", none, none, "Film - 2004", 2004},
        {"spaced en dash", none, none, "Film \u2013 2004", 2004},
        {"no-break spaces", none, none, "Film\u00A0-\u00A02004", 2004},
        {"trailing spaces", none, none, "Film - 2004  ", 2004},
        {"bare year", none, none, "Film 2004", none},
        {"unspaced hyphen", none, none, "Film -2004", none},
        {"dash year not at the end", none, none, "Film - 2004 part 2", none},
        {"old year after dash", none, none, "Film - 1888", none},
        {"old year in brackets", none, none, "Film (1888)", none},
        {"unclosed bracket", none, none, "Film (2019", none},
        {"Cyrillic title", none, none, "\u0412\u043E\u0439\u043D\u0430 (1966)", 1966},
        {"nothing", none, none, none, none},
    };
    for (const auto& [name, year, release, title, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SortRules::year(year, release, title), expected);
    }
}

TEST(ImportFieldRulesTest, ListFieldTrimsAndCuts) {
    // The table below holds views of these strings, not copies, so they must be named variables
    // that outlive it.
    const std::string ascii400(400, 'a');
    const std::string cyrillic400 = [] {
        std::string text;
        for (int i = 0; i < 400; ++i) text += "\u0436";
        return text;
    }();
    // An emoji takes two UTF-16 units: at units 300 and 301 it would be split, so it goes.
    const std::string emojiAtTheLimit = std::string(299, 'b') + "\U0001F600" + "tail";
    // The limit is 300 UTF-16 units, not bytes. A Cyrillic letter is one unit but two UTF-8 bytes,
    // so 300 letters are the first 600 bytes. The emoji row keeps 299 units because half a pair is
    // never kept.
    const std::vector<std::tuple<const char*, Text, std::optional<std::string>>> cases = {
        {"trimmed", " Drama, Crime ", "Drama, Crime"},
        {"separators kept", "Action|Drama / War", "Action|Drama / War"},
        {"blank", " \t ", none},
        {"absent", none, none},
        {"400 characters", ascii400, std::string(300, 'a')},
        {"400 Cyrillic characters", cyrillic400, cyrillic400.substr(0, 600)},
        {"pair at the limit", emojiAtTheLimit, std::string(299, 'b')},
    };
    for (const auto& [name, text, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(listField(text), expected);
    }
}

TEST(ImportFieldRulesTest, TmdbIdIsOneToNineDigits) {
    // Digits alone are allowed once outer spaces are gone, so "+603" fails here while
    // SortRules::added accepts "+7". Nine digits is the most, which keeps the value below one
    // billion; a leading zero is dropped, as in "01234567".
    const std::vector<std::tuple<const char*, Text, std::optional<long long>>> cases = {
        {"plain", "603", 603},
        {"with spaces", " 603 ", 603},
        {"nine digits", "123456789", 123456789},
        {"leading zero", "01234567", 1234567},
        {"zero", "0", none},
        {"letters", "60a3", none},
        {"ten digits", "1234567890", none},
        {"negative", "-603", none},
        {"plus sign", "+603", none},
        {"absent", none, none},
    };
    for (const auto& [name, text, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(listTmdbId(text), expected);
    }
}

}  // namespace
}  // namespace zuno
