/*
 * Checks accent-insensitive matching, the ranking and limits of title search, and the repository
 * that joins titles, categories and people. Title search comes in two forms, row by row and over
 * prepared folded buffers, and several tests require both to give identical results. Matches are
 * turned into strings by described() so that order, field and matched value are compared at once.
 * The repository tests run its coroutines to completion against FakeCatalog, whose lists and
 * request counter stand behind the callbacks. The fold cache is shared by the whole process, so
 * the test that measures it clears it first.
 */
#include "data/catalog/search_repository.h"

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/catalog/search_text.h"

namespace zuno {
namespace {

// Builds a movie row. An omitted list stays absent, which differs from an empty one, and the id
// comes from the title, so equal titles give equal ids.
ItemRow row(std::string title, std::optional<std::string> genre = std::nullopt,
            std::optional<std::string> cast = std::nullopt, std::optional<std::string> director = std::nullopt) {
    ItemRow item;
    // Has to come before the title is moved into the item below.
    item.id = "pl:MOVIE:" + title;
    item.playlistId = "pl";
    item.library = Library::MOVIES;
    item.title = std::move(title);
    if (genre) item.genre = SharedText(*genre);
    if (cast) item.cast = SharedText(*cast);
    if (director) item.director = SharedText(*director);
    return item;
}

// "title" for a title match, else "title [field: value]".
std::vector<std::string> described(const std::vector<TitleMatch>& matches) {
    std::vector<std::string> out;
    for (const auto& [item, reason] : matches) {
        out.push_back(reason ? item->title.str() + " [" + std::string(name(reason->field)) + ": " + reason->value + "]" : item->title.str());
    }
    return out;
}

TEST(SearchTextTest, FoldAndTextMatches) {
    // Both text and query are folded, and the query must be contained in the text, not the
    // reverse: "Movie" does not match "Movies". An empty query is contained in everything.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"Amélie", "AMELIE", true},
        {"Crème brûlée", "creme bru", true},
        {"São Paulo FC", "sao", true},
        {"Anything", "", true},
        {"Anything", "  ", false},  // white space is not trimmed here
        {"Movie", "Movies", false},
        {"", "a", false},
    };
    for (const auto& [text, query, expected] : cases) {
        SCOPED_TRACE(std::string(text) + " / " + query);
        EXPECT_EQ(textMatches(text, query), expected);
    }
    EXPECT_EQ(fold("ÉCOLE Ñandú"), "ecole nandu");
}

TEST(SearchTextTest, FoldCacheIsEmptiedWhenFull) {
    // Earlier tests in the same process may have filled the cache, and the exact sizes below need
    // an empty start.
    clearFoldCache();
    // The bound is inclusive, so 250001 different texts are folded. All of them are still held;
    // the next new text finds the cache over its limit, empties it and is then stored alone, which
    // leaves a size of 1.
    for (int i = 0; i <= 250000; ++i) fold("title " + std::to_string(i));
    EXPECT_EQ(foldCacheSize(), 250001u);
    EXPECT_EQ(fold("one more"), "one more");
    EXPECT_EQ(foldCacheSize(), 1u);
    // Frees the entry and leaves the cache empty for whatever test runs next.
    clearFoldCache();
}

TEST(SearchTextTest, ListMatchTakesTheFirstEntryWithAWordStart) {
    using Text = std::optional<std::string_view>;
    // The result is the list entry as written, with accents and capitals kept and only outer white
    // space removed. Commas, slashes and pipes separate entries. The query must begin a word of
    // the entry: "ann" fits "Anne" but not "Joanne", while a space or hyphen before it starts a
    // new word.
    const std::vector<std::tuple<const char*, Text, const char*, std::optional<std::string>>> cases = {
        {"cast word start", "Anne Hathaway, Joanne Whalley", "ann", "Anne Hathaway"},
        {"not inside a word", "Joanne Whalley", "ann", std::nullopt},
        {"second word", "Joanne Whalley / Tom Hardy", "hard", "Tom Hardy"},
        {"pipe separated, trimmed", "  Drama |  Comédie  ", "comedie", "Comédie"},
        {"after a hyphen", "Jean-Luc Picard", "luc", "Jean-Luc Picard"},
        {"query trimmed", "Drama", " dra ", "Drama"},
        {"empty entries skipped", ",,, Crime,", "cri", "Crime"},
        {"empty list", "", "dra", std::nullopt},
        {"absent list", std::nullopt, "dra", std::nullopt},
        {"blank query", "Drama", "  ", std::nullopt},
    };
    for (const auto& [name, list, query, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(listMatch(list, query), expected);
    }
}

TEST(SearchTextTest, WordStartsThenPlainMatchesThenReasons) {
    // For "ann", two titles have it at a word start and "Joanne" has it inside a word. "Anatomy"
    // does not contain it and is found through its genre. "Fury" appears nowhere, because a list
    // entry counts only at a word start and "Joanne Whalley" has none.
    const std::vector<ItemRow> rows = {
        row("Joanne"),
        row("Anna"),
        row("Heat", "Crime", "Al Pacino, Anne Hathaway"),
        row("The Annex"),
        row("Fury", "War", "Joanne Whalley"),
        row("Anatomy", "Annals of Drama"),
        row("Solaris", std::nullopt, std::nullopt, "Ann Lee"),
    };
    // Row order is kept within each group, so "Joanne", first in the input, comes third, after
    // both word starts.
    EXPECT_EQ(described(searchTitles(rows, "ann", true)),
              (std::vector<std::string>{"Anna", "The Annex", "Joanne", "Heat [cast: Anne Hathaway]",
                                        "Anatomy [genre: Annals of Drama]", "Solaris [director: Ann Lee]"}));
    // Without reasons the lists are ignored, and the three rows found only through them drop out.
    EXPECT_EQ(described(searchTitles(rows, "ANN", false)), (std::vector<std::string>{"Anna", "The Annex", "Joanne"}));
    // A blank query finds nothing, rather than everything.
    EXPECT_TRUE(searchTitles(rows, "  ", true).empty());
    EXPECT_TRUE(searchTitles(rows, "zzz", true).empty());
}

// ASCII texts are compared in place rather than folded; the result must be what folding gives.
TEST(SearchTextTest, InPlaceComparisonAgreesWithFolding) {
    // Mixes plain ASCII titles with ones that need folding, including letters whose folded form
    // may differ in length, such as "ß" and "İ", and the empty title.
    const std::vector<std::string> titles = {"Anna", "JOANNE", "The Annex", "Ann-Marie", "x_ann", "Amélie", "AMELIE 2",
                                             "Ånnå", "Straße", "STRASSE", "İstanbul", "istanbul", "Zoë", "zoe", "", "a"};
    const std::vector<std::string> queries = {"ann", "ANN", "amelie", "amé", "ström", "stra", "i̇st", "ist", "zoe", "ë",
                                              "e 2", "a", "_ann"};
    std::vector<ItemRow> rows;
    // Putting the title into both lists sends the same difficult letters through list matching
    // too.
    for (const auto& title : titles) rows.push_back(row(title, "Drama, " + title, title + " / Other"));
    for (const std::string& query : queries) {
        SCOPED_TRACE(query);
        const std::string q = fold(query);
        std::vector<std::string> expected, plain, reasons;
        for (const ItemRow& r : rows) {
            // The expected result is worked out from fold(), startsWord() and listMatch() alone,
            // without the search under test. Sixteen rows stay below the limit of fifty, so this
            // reference needs no cut-off.
            const std::string folded = fold(r.title);
            if (folded.find(q) != std::string::npos) {
                (startsWord(folded, q) ? expected : plain).push_back(r.title.str());
            } else if (auto genre = listMatch(std::string_view(*r.genre), query)) {
                reasons.push_back(r.title.str() + " [genre: " + *genre + "]");
            } else if (auto cast = listMatch(std::string_view(*r.cast), query)) {
                reasons.push_back(r.title.str() + " [cast: " + *cast + "]");
            }
        }
        // The vector already holds the word starts; plain matches and then reasons follow, as in
        // the search's own ranking.
        expected.insert(expected.end(), plain.begin(), plain.end());
        expected.insert(expected.end(), reasons.begin(), reasons.end());
        EXPECT_EQ(described(searchTitles(rows, query, true)), expected);
        // The same expectation must hold for the form that works on prepared buffers.
        EXPECT_EQ(described(searchTitles(rows, FoldedTitles::of(rows), query, true)), expected);
    }
}

TEST(SearchTextTest, LimitsOfFifty) {
    std::vector<ItemRow> rows;
    // Plain matches come first in the input, yet none reach the result: the fiftieth word start,
    // "Anna 49", fills it. "Anna 50" to "Anna 59" and the last row are left out as well.
    for (int i = 0; i < 30; ++i) rows.push_back(row("Joanne " + std::to_string(i)));    // plain
    for (int i = 0; i < 60; ++i) rows.push_back(row("Anna " + std::to_string(i)));      // word start
    rows.push_back(row("Anna late"));  // after the scan stopped
    const auto matches = searchTitles(rows, "ann", true);
    ASSERT_EQ(matches.size(), 50u);
    EXPECT_EQ(matches.front().first->title, "Anna 0");
    EXPECT_EQ(matches.back().first->title, "Anna 49");

    std::vector<ItemRow> few;
    // Three title matches leave room for 47 of the 70 genre matches, so the reasons begin at index
    // 3 with "X0".
    for (int i = 0; i < 3; ++i) few.push_back(row("Anna " + std::to_string(i)));
    for (int i = 0; i < 70; ++i) few.push_back(row("X" + std::to_string(i), "Annals"));
    const auto mixed = searchTitles(few, "ann", true);
    ASSERT_EQ(mixed.size(), 50u);
    EXPECT_EQ(mixed[2].first->title, "Anna 2");
    EXPECT_EQ(mixed[3].first->title, "X0");
}

// The playlist repository's operations, served from fixed lists.
struct FakeCatalog {
    std::vector<ItemRow> live, movies, series;
    std::vector<Category> categories;
    // Raised before a scripted failure is thrown, so failed requests are counted too.
    int peopleRequests = 0;
    bool failPeople = false;

    // Static, with the fake passed as a pointer: the coroutine keeps its own copies of the
    // arguments and does not depend on the lambda that called it. The fake must still outlive the
    // task.
    static Task<std::shared_ptr<const std::vector<ItemRow>>> summaries(FakeCatalog* self, std::string, Library library) {
        // Any library other than LIVE and MOVIES gets the series list.
        const auto& rows = library == Library::LIVE ? self->live : library == Library::MOVIES ? self->movies : self->series;
        // Hands out a copy, so later changes to the fake do not reach a result already returned.
        co_return std::make_shared<const std::vector<ItemRow>>(rows);
    }
    static Task<std::optional<std::vector<Category>>> categoriesOf(FakeCatalog* self, std::string, Library library) {
        std::vector<Category> result;
        for (const auto& category : self->categories) {
            if (category.library == library) result.push_back(category);
        }
        co_return result;
    }
    static Task<std::vector<PersonResult>> people(FakeCatalog* self, std::string query, std::string language) {
        ++self->peopleRequests;
        if (self->failPeople) throw std::runtime_error("offline");
        // The name echoes the query and language as received, which lets a test see what the
        // repository passed on.
        co_return std::vector<PersonResult>{{.id = 1, .name = query + "@" + language}};
    }

    // The callbacks hold this object's address, so the fake must stay in place and outlive the
    // repository. With withPeople false the people callback is left empty, which stands for having
    // no people search.
    SearchRepository repository(bool withPeople = true) {
        SearchRepository::PeopleSearch people;
        if (withPeople) people = [this](std::string q, std::string l) { return FakeCatalog::people(this, std::move(q), std::move(l)); };
        return SearchRepository([this](std::string id, Library l) { return summaries(this, std::move(id), l); },
                                [this](std::string id, Library l) { return categoriesOf(this, std::move(id), l); },
                                std::move(people));
    }
};

TEST(SearchRepositoryTest, SearchesEveryLibraryAndOnlyCategoriesWithTitles) {
    FakeCatalog catalog;
    catalog.movies = {row("Anna", "Drama"), row("Heat", "Crime", "Anne Hathaway")};
    catalog.series = {row("Annika")};
    catalog.live = {row("Ann TV", "News")};
    // The last number is the count of titles. "Anniversary" matches but has 0 titles and is
    // dropped; "Drama" has 5 but does not match.
    catalog.categories = {{"c1", "pl", "Annual picks", Library::LIVE, 3}, {"c2", "pl", "Anniversary", Library::MOVIES, 0},
                          {"c3", "pl", "Annecy films", Library::MOVIES, 2}, {"c4", "pl", "Drama", Library::SERIES, 5},
                          {"c5", "pl", "Annals", Library::SERIES, 1}};
    SearchRepository search = catalog.repository();
    const SearchResults results = runUntilComplete(search.search("pl", "Ann"));
    EXPECT_EQ(results.query, "Ann");
    std::vector<std::string> categories;
    for (const auto& c : results.categories) categories.push_back(c.id);
    // Ordered by library, movies then series then live, although the live category "c1" is first
    // in the input.
    EXPECT_EQ(categories, (std::vector<std::string>{"c3", "c5", "c1"}));
    ASSERT_EQ(results.movies.size(), 2u);
    EXPECT_EQ(results.movies[0].item.title, "Anna");
    EXPECT_EQ(results.movies[0].reason, std::nullopt);
    EXPECT_EQ(results.movies[1].reason, (SearchReason{SearchField::cast, "Anne Hathaway"}));
    ASSERT_EQ(results.series.size(), 1u);
    ASSERT_EQ(results.channels.size(), 1u);
    EXPECT_EQ(results.channels[0].title, "Ann TV");

    // A blank query returns empty lists but gives the query back untrimmed.
    const SearchResults blank = runUntilComplete(search.search("pl", "   "));
    EXPECT_EQ(blank.query, "   ");
    EXPECT_TRUE(blank.categories.empty() && blank.movies.empty() && blank.series.empty() && blank.channels.empty());
}

TEST(SearchRepositoryTest, PeopleCacheByLanguageAndFoldedQuery) {
    FakeCatalog catalog;
    SearchRepository search = catalog.repository();
    // Two letters remain after trimming, too few for a request, so the counter stays at 0.
    EXPECT_TRUE(runUntilComplete(search.people(" Zo ", "en")).empty());
    EXPECT_EQ(catalog.peopleRequests, 0);

    const auto first = runUntilComplete(search.people("  Zoë Kr ", "en"));
    ASSERT_EQ(first.size(), 1u);
    // The request carries the trimmed query with its accent and capitals. Folding serves only as
    // the cache key, which is why "ZOE KR" below is answered without a second request.
    EXPECT_EQ(first[0].name, "Zoë Kr@en");
    EXPECT_EQ(runUntilComplete(search.people("ZOE KR", "en")), first);
    EXPECT_EQ(catalog.peopleRequests, 1);
    // The language is part of the key, so the same query in another language costs a request.
    runUntilComplete(search.people("zoe kr", "de"));
    EXPECT_EQ(catalog.peopleRequests, 2);

    // 50 further queries push the first one out; a recently used one stays.
    runUntilComplete(search.people("zoe kr", "de"));
    // The "de" entry and these 49 are all newer than the "en" entry.
    for (int i = 0; i < 49; ++i) runUntilComplete(search.people("query " + std::to_string(i), "en"));
    // Must be a hit, which keeps the total at 2 + 49, and the use marks the entry as recent again.
    runUntilComplete(search.people("zoe kr", "de"));
    EXPECT_EQ(catalog.peopleRequests, 2 + 49);
    // This query is new and costs one request. The "en" entry, unused since the start, has been
    // pushed out by now and costs another, which gives the 2 added below.
    runUntilComplete(search.people("query 49", "en"));
    runUntilComplete(search.people("zoe kr", "en"));
    EXPECT_EQ(catalog.peopleRequests, 2 + 49 + 2);

    catalog.failPeople = true;
    EXPECT_THROW(runUntilComplete(search.people("new person", "en")), std::runtime_error);
    // Asking again reaches the callback again: a failure is not cached, so a later attempt can
    // succeed.
    EXPECT_THROW(runUntilComplete(search.people("new person", "en")), std::runtime_error);
    EXPECT_EQ(catalog.peopleRequests, 2 + 49 + 2 + 2);

    FakeCatalog offline;
    SearchRepository withoutServer = offline.repository(false);
    EXPECT_FALSE(withoutServer.peopleSearchAvailable());
    // With no people search, even a query that is long enough gives an empty list instead of an
    // error.
    EXPECT_TRUE(runUntilComplete(withoutServer.people("somebody", "en")).empty());
}

}  // namespace
}  // namespace zuno

namespace zuno {
namespace {

// The search over prepared folded buffers must give what the row-by-row search gives.
void expectSameAsRowByRow(const std::vector<ItemRow>& rows, const std::vector<std::string>& queries) {
    // Prepared once and reused for every query and both modes. It must be built from the same rows
    // in the same order as those passed to the search.
    const FoldedTitles folded = FoldedTitles::of(rows);
    for (const std::string& query : queries) {
        SCOPED_TRACE(query);
        for (bool withReasons : {true, false}) {
            // Stops at the first difference, with the query shown by the trace. This leaves only
            // the helper; the calling test goes on.
            ASSERT_EQ(described(searchTitles(rows, folded, query, withReasons)), described(searchTitles(rows, query, withReasons)));
        }
    }
}

TEST(SearchTextTest, FoldedBuffersAgreeWithRowByRowSearch) {
    std::vector<ItemRow> rows = {
        row("xann ann"),                                // a later occurrence is the word start
        row("Joann", "Dramann"),                        // plain title; no word start in the genre
        row("Bann", "Dramann | Anne-Marie", "Ann Lee"),  // plain title: its lists are not looked at
        row("Zed", "Comédie, Dramann", "Mann / Annika", "Ann Lee"),  // a cast word start after a genre near miss
        row("Zed 2", "Ganna", "Xanna", "Ann Lee"),      // only the director
        row("éann"),                                    // after an accented letter: not a word start
        row("—ann"),                                    // after a dash: a word start
        row(""),
        row("ÅNNÅ"),
        row("Tab\tann", " ,  , Ann ,", " "),
        row("Ελληνικά", "Ταινία", "ΟΔΥΣΣΕΑΣ"),
        row("İstanbul", "i̇stanbul"),
        row("end ann", std::nullopt, std::nullopt, "Ann Lee"),
    };
    // Sixty word starts for "ann" pass the limit of fifty before the last row is reached. For
    // "annals" the same rows match by genre only, so that limit is tried on reasons as well.
    for (int i = 0; i < 60; ++i) rows.push_back(row("Anna " + std::to_string(i), "Annals"));  // stops the scan
    rows.push_back(row("Late", "Annals"));
    // One query has a zero byte in the middle. The explicit length of 3 keeps it whole; built from
    // the bare literal it would end after "a".
    expectSameAsRowByRow(rows, {"ann", "ANN", "a", "n", "nn", "é", "ann l", "ταιν", "οδυσσεας", "ist", "i̇", "Late",
                                "annals", "zed", "x", std::string("a\0n", 3), "ο", "2", "lee"});
}

TEST(SearchTextTest, FoldedBuffersAgreeOnRealChannelNames) {
    const std::string path = std::string(ZUNO_TESTDATA_DIR) + "/m3u/iptv-org-all.m3u";
    std::ifstream in(path);
    // The channel list is optional, so its absence skips the test instead of failing it.
    if (!in) GTEST_SKIP() << "no test data at " << path;
    // Channel names as titles, group titles as genres and tvg ids as cast, in windows of 150
    // rows so that plain and reason matches reach the results.
    std::vector<ItemRow> all;
    for (std::string line; std::getline(in, line);) {
        // Only lines beginning with #EXTINF describe a channel; addresses and other directives are
        // passed over.
        if (line.rfind("#EXTINF", 0) != 0) continue;
        // The last comma is taken because attribute values can contain commas. A name with a comma
        // of its own is cut to the part after it, which does no harm here, as both searches see
        // the same text.
        const auto comma = line.rfind(',');
        const auto attribute = [&line](const std::string& key) -> std::optional<std::string> {
            const auto at = line.find(key + "=\"");
            if (at == std::string::npos) return std::nullopt;
            // Skips the key, the equals sign and the opening quote. For group-title that is 11 + 2
            // = 13 characters past the start of the key.
            const auto from = at + key.size() + 2;
            // If the closing quote is missing, the length becomes very large and substr stops at
            // the end of the line.
            return line.substr(from, line.find('"', from) - from);
        };
        // A line without a comma gives an empty title, and tvg-name fills the director.
        all.push_back(row(comma == std::string::npos ? "" : line.substr(comma + 1), attribute("group-title"),
                          attribute("tvg-id"), attribute("tvg-name")));
    }
    // Guards against a truncated or wrong file, with which the comparisons below would pass while
    // checking almost nothing.
    ASSERT_GT(all.size(), 1000u);
    // Mixes very common fragments, other scripts, accented letters and punctuation, so the queries
    // range from many matches to few or none.
    const std::vector<std::string> queries = {"a", "news", "tv", "hd", "1", "ent", "de", "ы", "тв", "é", "ü", "ç", "台",
                                              "ο", "s.", "(", "al j", "us", "geo", "kids", "musi", "be", "ö", "ß", "ss"};
    // Takes 150 rows out of every 1500, about a tenth of the list, spread from start to end. The
    // last window is cut at the end of the list.
    for (std::size_t from = 0; from < all.size(); from += 1500) {
        const std::vector<ItemRow> window(all.begin() + static_cast<long>(from),
                                          all.begin() + static_cast<long>(std::min(all.size(), from + 150)));
        expectSameAsRowByRow(window, queries);
    }
}

}  // namespace
}  // namespace zuno
