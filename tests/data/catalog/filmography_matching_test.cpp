/*
 * Checks how a person's credits are joined to the titles of a playlist, from hashing a title key
 * to the display order. LibraryTitles::build turns rows into an index of packed 64-bit entries,
 * with a hash or TMDB id in the high half and the row's position in the low half. matchCredits
 * looks credits up in that library, and the results are flattened to short strings for comparison.
 * The cases are plain data without a database or network.
 */
#include "data/catalog/filmography_matching.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "data/catalog/titles.h"


namespace zuno {
namespace {

// The fields are filled by position, so their order must follow FilmographyRow. artwork = false
// leaves the address unset, which counts against a row when two rows fit one credit.
FilmographyRow movie(std::string id, std::string title, std::optional<int> year, bool artwork = true,
                     std::optional<long long> tmdbId = std::nullopt) {
    return {std::move(id), std::move(title), year, tmdbId,
            artwork ? std::optional<std::string>("https://img.example/a.jpg") : std::nullopt};
}

PersonCredit credit(long long tmdbId, std::vector<std::string> keys, std::optional<int> year,
                    ContentKind kind = ContentKind::MOVIE) {
    PersonCredit c;
    c.tmdbId = tmdbId;
    c.kind = kind;
    c.year = year;
    c.keys = std::move(keys);
    return c;
}

// "row id ← credit id" for each match.
std::vector<std::string> described(const std::vector<MatchedCredit>& matches) {
    std::vector<std::string> out;
    for (const auto& [row, c] : matches) out.push_back(row.id + " <- " + std::to_string(c.tmdbId));
    return out;
}

TEST(FilmographyMatchingTest, HashKeyOverUtf16CodeUnits) {
    // 日 is one UTF-16 unit, 0x65E5, hashed in a single round: 2166136261 xor 0x65E5, times
    // 16777619, modulo 2^32 gives 1620744800. 🎬 is a surrogate pair and takes two rounds, 0xD83C
    // and then 0xDFAC.
    const std::vector<std::tuple<const char*, std::uint32_t>> cases = {
        {"", 2166136261u}, {"a", 3826002220u}, {"日", 1620744800u}, {"🎬", 1294894069u}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(hashKey(text), expected);
    }
}

TEST(FilmographyMatchingTest, IndexIsSortedAndFindsEveryRowOfAKey) {
    const auto library = LibraryTitles::build({
        movie("a", "Heat", 1995, true, 949),
        movie("b", "EN | Heat (1995)", 1995, true, 0),
        movie("c", "Alien", 1979, true, 2147483648LL),
        movie("d", "Heat", std::nullopt, true, 2147483647LL),
    });
    EXPECT_TRUE(std::is_sorted(library->index.keys.begin(), library->index.keys.end()));
    // The prefixed title of row 1 is indexed under both "heat" and "en heat", so it turns up in
    // both lookups. Rows come back in ascending position, because the low half of the sorted
    // entries breaks ties between equal hashes.
    EXPECT_EQ(TitleKeyIndex::rows(library->index.keys, hashKey("heat")), (std::vector<std::uint32_t>{0, 1, 3}));
    EXPECT_EQ(TitleKeyIndex::rows(library->index.keys, hashKey("alien")), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(TitleKeyIndex::rows(library->index.keys, hashKey("en heat")), (std::vector<std::uint32_t>{1}));
    // Only ids in 1 … 2^31 − 1 are indexed.
    EXPECT_EQ(library->index.tmdbIds, (std::vector<std::uint64_t>{(949ull << 32) | 0, (2147483647ull << 32) | 3}));
    EXPECT_EQ(TitleKeyIndex::rows(library->index.tmdbIds, 949), (std::vector<std::uint32_t>{0}));
}

// A large library is keyed in slices on several threads; the merged index must be the one a
// single pass over the rows gives.
TEST(FilmographyMatchingTest, LargeIndexIsTheSingleThreadedOne) {
    const std::vector<std::string> dressings = {"EN | Heat (1995) FHD", "Alien", "Brother | Брат", "01. Toy Story", "Amélie 4K",
                                                "NF | The Crown S02E03", "Blade Runner 2049", ""};
    std::vector<FilmographyRow> rows;
    // The 8 titles and 97 suffixes pair up in 776 ways before repeating, so rows i and i + 776
    // share their keys although they lie far apart. 30011 is odd, so an even number of slices
    // cannot all have the same length.
    for (int i = 0; i < 30011; ++i) {
        rows.push_back({"pl:MOVIE:" + std::to_string(i), dressings[i % dressings.size()] + " " + std::to_string(i % 97), std::nullopt,
                        i % 5 == 0 ? std::optional<long long>(i % 1000) : std::nullopt, std::nullopt});
    }
    std::vector<std::uint64_t> keys, tmdbIds;
    // The reference index, built in one pass with a packed entry for each title variant. For ids
    // only the lower bound is tested, as i % 1000 stays far below 2^31 − 1.
    for (std::uint32_t position = 0; position < rows.size(); ++position) {
        for (const std::string& key : titles::titleVariants(rows[position].title)) {
            keys.push_back((std::uint64_t{hashKey(key)} << 32) | position);
        }
        if (rows[position].tmdbId && *rows[position].tmdbId > 0) tmdbIds.push_back((std::uint64_t(*rows[position].tmdbId) << 32) | position);
    }
    // Sorting the packed numbers orders by hash first and by row position within a hash, so the
    // result does not depend on which thread produced an entry.
    std::sort(keys.begin(), keys.end());
    std::sort(tmdbIds.begin(), tmdbIds.end());
    const TitleKeyIndex index = TitleKeyIndex::build(rows);
    EXPECT_EQ(index.keys, keys);
    EXPECT_EQ(index.tmdbIds, tmdbIds);
}

TEST(FilmographyMatchingTest, MatchCredits) {
    using Verified = std::map<std::string, long long>;
    struct Case {
        const char* name;
        std::vector<FilmographyRow> rows;
        std::vector<PersonCredit> credits;
        // Row id to a confirmed TMDB id. It overrides title and year both ways: {"v", 949} matches
        // a row titled "Something else", and {"m", 111} keeps "Heat" from matching 949.
        Verified verified;
        // The stricter mode: a row of unknown year needs the provider's id, and two credits of
        // near years under one key leave the row unmatched. Without it, two such credits still
        // give one match, 949.
        bool corroborate;
        std::vector<std::string> expected;
    };
    // Years may differ by 1: a row of 1999 accepts a credit of 2000 but not one of 2003. A row
    // without a year is matched by title only while a single credit has the key, so the 2017 and
    // 1990 versions of "dark" leave it unmatched until an id decides.
    const std::vector<Case> cases = {
        {"garbled title, year within 1", {movie("m", "EN | The Matrix (1999) FHD", 1999)},
         {credit(603, {"the matrix"}, 2000)}, {}, false, {"m <- 603"}},
        {"year too far", {movie("m", "EN | The Matrix (1999) FHD", 1999)}, {credit(604, {"the matrix"}, 2003)}, {}, false, {}},
        {"unknown year, key unique to one credit", {movie("s", "Dark", std::nullopt)},
         {credit(70523, {"dark"}, 2017), credit(1, {"light"}, 2017)}, {}, false, {"s <- 70523"}},
        {"unknown year, key shared by a remake", {movie("s", "Dark", std::nullopt)},
         {credit(70523, {"dark"}, 2017), credit(99, {"dark"}, 1990)}, {}, false, {}},
        {"remake decided by the provider's id", {movie("s", "Dark", std::nullopt, true, 99)},
         {credit(70523, {"dark"}, 2017), credit(99, {"dark"}, 1990)}, {}, false, {"s <- 99"}},
        {"remake decided by a verified id", {movie("s", "Dark", std::nullopt)},
         {credit(70523, {"dark"}, 2017), credit(99, {"dark"}, 1990)}, {{"s", 70523}}, false, {"s <- 70523"}},
        {"the row with artwork wins over an earlier one", {movie("bare", "Heat", 1995, false), movie("art", "Heat", 1995)},
         {credit(949, {"heat"}, 1995)}, {}, false, {"art <- 949"}},
        {"verified as another title, never matched", {movie("m", "Heat", 1995)}, {credit(949, {"heat"}, 1995)},
         {{"m", 111}}, false, {}},
        {"verified beats a nicer row", {movie("art", "Heat", 1995), movie("v", "Something else", std::nullopt, false)},
         {credit(949, {"heat"}, 1995)}, {{"v", 949}}, false, {"v <- 949"}},
        {"one row per credit list entry", {movie("m", "Heat", 1995)},
         {credit(949, {"heat"}, 1995), credit(950, {"heat"}, 1995)}, {}, false, {"m <- 949"}},
        {"hash collisions are checked against the row's keys", {movie("m", "Heat", 1995)},
         {credit(1, {"something else"}, 1995)}, {}, false, {}},
        {"corroborated: near year and unambiguous", {movie("m", "Heat", 1995)}, {credit(949, {"heat"}, 1996)}, {}, true,
         {"m <- 949"}},
        {"corroborated: unknown year needs the provider id", {movie("m", "Heat", std::nullopt)},
         {credit(949, {"heat"}, 1995)}, {}, true, {}},
        {"corroborated: unknown year with the provider id", {movie("m", "Heat", std::nullopt, true, 949)},
         {credit(949, {"heat"}, 1995)}, {}, true, {"m <- 949"}},
        {"corroborated: ambiguous without the provider id", {movie("m", "Heat", 1995)},
         {credit(949, {"heat"}, 1995), credit(950, {"heat"}, 1996)}, {}, true, {}},
        {"series credits need a series library", {movie("m", "Heat", 1995)},
         {credit(949, {"heat"}, 1995, ContentKind::SERIES)}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto library = LibraryTitles::build(c.rows);
        // The library is passed as a raw pointer, so the local that owns it must live through the
        // call. Only MOVIE has an entry, which is why the SERIES credit finds nothing.
        const auto matches = matchCredits(c.credits, {{ContentKind::MOVIE, library.get()}}, c.verified, c.corroborate);
        EXPECT_EQ(described(matches), c.expected);
    }
}

TEST(FilmographyMatchingTest, DisplayOrderPutsGuestRolesLast) {
    const auto title = [](const char* id, std::optional<int> year, double popularity, std::vector<std::string> departments,
                          std::optional<int> episodes) {
        FilmographyTitle t;
        t.item.id = id;
        t.credit.year = year;
        t.credit.popularity = popularity;
        t.credit.departments = std::move(departments);
        t.credit.episodes = episodes;
        return t;
    };
    // "guest" has the newest year and the highest popularity and still goes last, because acting
    // is its only department and it has 1 episode. "new-popular" also has 1 episode but lists
    // Writing too, so it keeps its place, and 3 episodes are enough for "regular-series". The
    // others go by year, newest first, then by popularity; "undated" follows 1999 despite its
    // popularity of 50.
    const auto sorted = sortFilmography({
        title("guest", 2024, 99, {"Acting"}, 1),
        title("old", 1999, 5, {"Acting"}, std::nullopt),
        title("undated", std::nullopt, 50, {"Acting"}, std::nullopt),
        title("new-less-popular", 2020, 1, {"Acting"}, std::nullopt),
        title("new-popular", 2020, 10, {"Acting", "Writing"}, 1),
        title("regular-series", 2021, 3, {"Acting"}, 3),
    });
    std::vector<std::string> ids;
    for (const auto& t : sorted) ids.push_back(t.item.id.str());
    EXPECT_EQ(ids, (std::vector<std::string>{"regular-series", "new-popular", "new-less-popular", "old", "undated", "guest"}));
}

}  // namespace
}  // namespace zuno
