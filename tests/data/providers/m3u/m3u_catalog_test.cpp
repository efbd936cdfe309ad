/*
 * Checks how parsed M3U text becomes channels, movies and series, and how the snapshot that goes
 * with them is stored as JSON. Text runs through parseM3u and M3uCatalog::build; the catalog then
 * yields entries and library rows, while its snapshot maps stream ids to URLs and series ids to
 * episodes. Ids are what joins the two sides, so the checks often take an id from a row and look
 * it up in the snapshot. Expected ids are computed with m3uHash, which the first test compares
 * with OpenSSL's digest.
 */
#include "data/providers/m3u/m3u_catalog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "base/json.h"
#include "data/providers/m3u/m3u_parser.h"
#include "data/providers/m3u/m3u_snapshot.h"
#include "support/file_text.h"
#include "support/test_data.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

using test::readFile;

M3uCatalog catalogOf(const std::string& text) {
    return M3uCatalog::build(parseM3u(text));
}

// Attributes go in as raw text, so the caller writes the quotes and puts spaces between several of
// them. The title starts right after the comma, and the URL takes the next line, which makes one
// complete playlist entry.
std::string entryLine(const char* attributes, const char* title, const char* url) {
    return std::string("#EXTINF:-1 ") + attributes + "," + title + "\n" + url + "\n";
}

TEST(M3uHash, IsTheFirstEightBytesOfSha256InHex) {
    EXPECT_EQ(m3uHash("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(m3uHash(""), "e3b0c44298fc1c14");
    // Every length across the padding boundaries (55/56, 64, 119/120, 128 bytes), against the
    // library's digest.
    std::mt19937 random(11);
    // SHA-256 appends one marker byte and an 8-byte length, so 55 bytes still fit one 64-byte
    // block (55 + 1 + 8 = 64) and 56 need a second. The same step returns at 119/120. The fixed
    // seed gives the same bytes on every run.
    for (std::size_t length = 0; length <= 300; ++length) {
        std::string text(length, '\0');
        for (char& c : text) c = static_cast<char>(random() & 0xFF);
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        char hex[17];
        // Size 3 is two digits plus the terminator. Each round overwrites the terminator of the
        // round before, and the last one lands in hex[16], which is why the buffer has 17 bytes
        // for 16 digits.
        for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        ASSERT_EQ(m3uHash(text), std::string(hex, 16)) << "length " << length;
    }
}

TEST(M3uCatalog, StreamIdsAndDuplicates) {
    const std::string text = "#EXTM3U\n" +
                             entryLine("group-title=\"A\"", "One", "http://h.example/live/1.ts") +
                             entryLine("group-title=\"A\"", "One again", "http://h.example/live/1.ts") +
                             entryLine("group-title=\"A\"", "Two", "http://h.example/live/2.ts?token=x") +
                             entryLine("group-title=\"A\"", "Two other token", "http://h.example/live/2.ts?token=y") +
                             entryLine("group-title=\"A\"", "Three", "http://h.example/live/3.ts?token=x#frag");
    const M3uCatalog catalog = catalogOf(text);
    const auto& live = catalog.entries(Library::LIVE);
    ASSERT_EQ(live.size(), 4u);
    // The second entry repeats the first URL in full and is dropped despite its different title,
    // so five input lines leave four entries and "Two" moves up to index 1.
    EXPECT_EQ(catalog.duplicates(), 1u);
    // A URL that occurs once is known by its cut form; shared cut forms fall back to the full URL.
    EXPECT_EQ(live[0].id, m3uHash("http://h.example/live/1.ts"));
    // Both token variants cut down to the same 2.ts address, which would give two streams one id.
    // Hashing the whole URL keeps them apart.
    EXPECT_EQ(live[1].id, m3uHash("http://h.example/live/2.ts?token=x"));
    EXPECT_EQ(live[2].id, m3uHash("http://h.example/live/2.ts?token=y"));
    EXPECT_EQ(live[3].id, m3uHash("http://h.example/live/3.ts"));
    // The cut form serves only as the id. The snapshot still hands back the full URL with its
    // query and fragment, since that is the address to play.
    EXPECT_EQ(catalog.snapshot()->stream(live[3].id), "http://h.example/live/3.ts?token=x#frag");

    // A new token on a unique URL keeps the id, so favourites and progress survive a refresh.
    const M3uCatalog refreshed = catalogOf(entryLine("", "Three", "http://h.example/live/3.ts?token=new"));
    // The refreshed entry also has no group, while the first one was in "A", so moving a channel
    // between groups does not change its id either.
    EXPECT_EQ(refreshed.entries(Library::LIVE)[0].id, live[3].id);
    EXPECT_EQ(refreshed.snapshot()->stream(live[3].id), "http://h.example/live/3.ts?token=new");
}

TEST(M3uCatalog, SeriesGatherTheirEpisodesPerGroup) {
    // Episodes join one series when the group and the lower-cased name before the marker match.
    // "Dark" and "DARK" in Drama are therefore one show, and "Dark" in Crime is another.
    const std::string text =
        entryLine("group-title=\"Drama\"", "Dark S01E01 Secrets", "http://h.example/series/1.mkv") +
        entryLine("group-title=\"Drama\" tvg-logo=\"http://i.example/dark.jpg\"", "DARK S01E02",
                  "http://h.example/series/2.mkv") +
        entryLine("group-title=\"Crime\"", "Dark S01E01", "http://h.example/series/3.mp4") +
        entryLine("group-title=\"Drama\" tvg-logo=\"http://i.example/other.jpg\"", "Dark S02E01 Return",
                  "http://h.example/series/4") +
        entryLine("group-title=\"Films\"", "Heat (1995)", "http://h.example/movie/5.avi");
    const M3uCatalog catalog = catalogOf(text);
    const auto& series = catalog.entries(Library::SERIES);
    ASSERT_EQ(series.size(), 2u);
    // Groups come in order of first appearance and per library: "Films" is missing because its
    // single entry is a movie.
    EXPECT_EQ(catalog.groups(Library::SERIES), (std::vector<std::string_view>{"Drama", "Crime"}));
    EXPECT_EQ(series[0].title, "Dark");  // as written in its first episode
    // The hashed text is the word "series", the group and the lower-cased name, joined by
    // newlines. A renamed group therefore gives the series a new id, unlike a stream, whose id
    // comes from its URL.
    EXPECT_EQ(series[0].id, m3uHash("series\nDrama\ndark"));
    EXPECT_EQ(series[0].logo, "http://i.example/dark.jpg");  // the first logo a later episode brings
    // A series entry has no file of its own and so no extension here; the library row built from
    // it carries "mp4" instead, as LibraryRows checks.
    EXPECT_EQ(series[0].extension, "");
    EXPECT_EQ(series[1].id, m3uHash("series\nCrime\ndark"));
    // Counts episodes over all series: three for Drama's show and one for Crime's.
    EXPECT_EQ(catalog.episodeCount(), 4u);

    const std::vector<M3uEpisode>& episodes = catalog.snapshot()->episodes(series[0].id);
    ASSERT_EQ(episodes.size(), 3u);
    EXPECT_EQ(episodes[0].title, "Secrets");
    EXPECT_EQ(episodes[1].title, "DARK S01E02");  // no title after the marker: the whole name
    EXPECT_EQ(episodes[1].logo, "http://i.example/dark.jpg");
    EXPECT_EQ(episodes[2].title, "Return");
    EXPECT_EQ(episodes[2].season, 2);
    EXPECT_EQ(episodes[0].extension, "mkv");
    EXPECT_EQ(episodes[2].extension, "mp4");  // no extension in the URL
    EXPECT_EQ(catalog.entries(Library::MOVIES).size(), 1u);
    EXPECT_EQ(catalog.entries(Library::MOVIES)[0].extension, "avi");
}

TEST(M3uCatalog, LibraryRows) {
    const std::string text =
        entryLine("tvg-id=\"news.uk\" tvg-logo=\"http://i.example/n.png?token=secret\"", "News",
                  "http://h.example/live/1") +
        entryLine("tvg-id=\"ignored\" group-title=\"Films\" tvg-logo=\"http://i.example/heat.jpg\"", "Heat (1995)",
                  "http://h.example/movie/2.mkv") +
        entryLine("group-title=\"Drama\"", "Dark S01E02", "http://h.example/series/3.mkv");
    const M3uCatalog catalog = catalogOf(text);

    const LibrarySnapshot live = catalog.library("p1", Library::LIVE);
    ASSERT_EQ(live.categories.size(), 1u);
    // An entry without group-title lands in a category whose id ends in a fixed word. Named groups
    // get a hash there instead, as the movie category below shows.
    EXPECT_EQ(live.categories[0].id, "p1:LIVE:category:uncategorized");
    EXPECT_EQ(live.categories[0].name, "Uncategorized");
    ASSERT_EQ(live.items.size(), 1u);
    const ItemRow& channel = live.items[0];
    // Row ids join the playlist id, the library and the remote id with colons, so the same stream
    // in two playlists gives two different rows.
    EXPECT_EQ(channel.id, "p1:LIVE:" + channel.remoteId.str());
    EXPECT_EQ(channel.categoryId, "p1:LIVE:category:uncategorized");
    EXPECT_EQ(channel.kind, ContentKind::LIVE);
    // The URL has no extension, and a live channel then falls back to "ts", where movies and
    // episodes fall back to "mp4".
    EXPECT_EQ(channel.extension, "ts");
    EXPECT_EQ(channel.epgChannelId, "news.uk");
    EXPECT_EQ(channel.artworkUrl, std::nullopt);  // a logo that carries a token is dropped
    EXPECT_EQ(channel.year, std::nullopt);

    const LibrarySnapshot movies = catalog.library("p1", Library::MOVIES);
    ASSERT_EQ(movies.items.size(), 1u);
    // The "group" prefix keeps a category hash apart from a series hash, which starts with
    // "series".
    EXPECT_EQ(movies.categories[0].id, "p1:MOVIES:category:" + m3uHash("group\nFilms"));
    EXPECT_EQ(movies.items[0].categoryId, movies.categories[0].id);
    EXPECT_EQ(movies.items[0].artworkUrl, "http://i.example/heat.jpg");
    EXPECT_EQ(movies.items[0].year, 1995);
    // The entry does have a tvg-id, but it is carried over for live channels and not for movies.
    EXPECT_EQ(movies.items[0].epgChannelId, std::nullopt);
    EXPECT_EQ(movies.items[0].extension, "mkv");

    const LibrarySnapshot series = catalog.library("p1", Library::SERIES);
    ASSERT_EQ(series.items.size(), 1u);
    const ItemRow& show = series.items[0];
    EXPECT_EQ(show.kind, ContentKind::SERIES);
    EXPECT_EQ(show.extension, "mp4");
    EXPECT_EQ(show.title, "Dark");

    const std::vector<ItemRow> episodes = M3uCatalog::episodes(show, *catalog.snapshot());
    ASSERT_EQ(episodes.size(), 1u);
    EXPECT_EQ(episodes[0].kind, ContentKind::EPISODE);
    EXPECT_EQ(episodes[0].subtitle, "Season 1 · Episode 2");
    // The order is season * 10000 + episode, here 1 * 10000 + 2 = 10002, so one integer sorts by
    // season first and by episode within it.
    EXPECT_EQ(episodes[0].sortOrder, 10002);
    EXPECT_EQ(episodes[0].parentId, show.id);
    EXPECT_EQ(episodes[0].categoryId, show.categoryId);
    // The middle part is EPISODE although the row came from the SERIES library, so an episode id
    // cannot equal the id of a series row.
    EXPECT_EQ(episodes[0].id, "p1:EPISODE:" + episodes[0].remoteId.str());
    EXPECT_EQ(catalog.snapshot()->stream(episodes[0].remoteId), "http://h.example/series/3.mkv");

    // Copies a valid row and changes just the lookup key: a series the snapshot does not hold
    // gives an empty list, not an exception.
    ItemRow unknown = show;
    unknown.remoteId = "0000000000000000";
    EXPECT_TRUE(M3uCatalog::episodes(unknown, *catalog.snapshot()).empty());
}

TEST(M3uCatalog, EpisodeNumbersAboveTheSortLimitAreCapped) {
    // The parser reads at most four digits; a stored snapshot may hold more.
    const M3uSnapshot snapshot = M3uSnapshot::fromJson(
        R"({"streams":{},"episodes":{"s1":[{"id":"e1","title":"t","season":2,"episode":12345,"extension":"ts"}]}})");
    ItemRow series;
    series.id = "p:SERIES:s1";
    series.playlistId = "p";
    // Must equal the key under "episodes" in the JSON above, because the episode list is looked up
    // by remote id.
    series.remoteId = "s1";
    const std::vector<ItemRow> episodes = M3uCatalog::episodes(series, snapshot);
    ASSERT_EQ(episodes.size(), 1u);
    // The cap gives 29999. Uncapped, 2 * 10000 + 12345 would be 32345 and sort the episode among
    // those of season 3. The subtitle still shows the real number.
    EXPECT_EQ(episodes[0].sortOrder, 2 * 10000 + 9999);
    EXPECT_EQ(episodes[0].subtitle, "Season 2 · Episode 12345");
}

TEST(M3uSnapshot, JsonRoundTripAndStoredForm) {
    // The quotes inside the URL are there on purpose: they must be escaped in the JSON and come
    // back unchanged when it is read.
    const std::string text = "#EXTM3U url-tvg=\"http://g.example/guide.xml\"\n" +
                             entryLine("group-title=\"A \\\"q\\\"\"", "Chan", "http://h.example/live/1?a=\"b\"") +
                             entryLine("group-title=\"Series\"", "Show S01E01 Pilot", "http://h.example/series/2.mkv");
    const M3uCatalog catalog = catalogOf(text);
    // The catalog owns the snapshot, so it has to outlive this reference.
    const M3uSnapshot& snapshot = *catalog.snapshot();
    const std::string json = snapshot.toJson();

    // Keys in the stored order, one object per episode with its keys in order.
    const std::size_t v = json.find("\"v\":1");
    const std::size_t streams = json.find("\"streams\":{");
    const std::size_t guides = json.find("\"guideUrls\":[\"http://g.example/guide.xml\"]");
    const std::size_t episodes = json.find("\"episodes\":{");
    EXPECT_TRUE(v < streams && streams < guides && guides < episodes) << json;
    // Index 1 is the episode, the second stream in playlist order. An empty logo in memory is
    // written as null.
    EXPECT_NE(json.find("{\"id\":\"" + std::string(snapshot.streams()[1].id) +
                        "\",\"title\":\"Pilot\",\"season\":1,\"episode\":1,\"extension\":\"mkv\",\"logo\":null}"),
              std::string::npos)
        << json;

    const M3uSnapshot read = M3uSnapshot::fromJson(json);
    ASSERT_EQ(read.streams().size(), snapshot.streams().size());
    for (const M3uStream& stream : snapshot.streams()) EXPECT_EQ(read.stream(stream.id), stream.url);
    EXPECT_EQ(read.guideUrls(), snapshot.guideUrls());
    ASSERT_EQ(read.series().size(), 1u);
    EXPECT_EQ(read.episodes(read.series()[0].seriesId), snapshot.episodes(snapshot.series()[0].seriesId));
    // Writing what was just read must give the identical text, which also catches a changed order
    // or a lost field that the checks above do not look at.
    EXPECT_EQ(read.toJson(), json);
    EXPECT_EQ(read.toString(), "M3uSnapshot([redacted])");
}

TEST(M3uSnapshot, ReadingRules) {
    struct Case {
        const char* name;
        const char* json;
        bool valid;
    };
    // "streams" and "episodes" are required and must be objects, and field types are strict: a
    // season given as "1" or 1.5 is refused, not converted. The version and the guide list may be
    // absent.
    const std::vector<Case> cases = {
        {"guide urls may be missing", R"({"v":1,"streams":{"a":"http://x/1"},"episodes":{}})", true},
        {"version is not examined", R"({"v":"seven","streams":{},"episodes":{},"guideUrls":[]})", true},
        {"logo may be null or missing",
         R"({"streams":{},"episodes":{"s":[{"id":"a","title":"t","season":1,"episode":2,"extension":"mkv"},)"
         R"({"id":"b","title":"t","season":1,"episode":3,"extension":"mkv","logo":null}]}})",
         true},
        {"streams missing", R"({"v":1,"episodes":{}})", false},
        {"episodes missing", R"({"v":1,"streams":{}})", false},
        {"streams not an object", R"({"streams":[],"episodes":{}})", false},
        {"episode without title",
         R"({"streams":{},"episodes":{"s":[{"id":"a","season":1,"episode":2,"extension":"mkv"}]}})", false},
        {"season not an integer",
         R"({"streams":{},"episodes":{"s":[{"id":"a","title":"t","season":"1","episode":2,"extension":"mkv"}]}})",
         false},
        {"season a fraction",
         R"({"streams":{},"episodes":{"s":[{"id":"a","title":"t","season":1.5,"episode":2,"extension":"mkv"}]}})",
         false},
        {"stream URL not a string", R"({"streams":{"a":1},"episodes":{}})", false},
        {"not JSON", "{\"streams\":", false},
        {"not an object", "[]", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            EXPECT_NO_THROW(M3uSnapshot::fromJson(c.json));
        } else {
            // Broken syntax and a wrong shape raise the same exception type, so a caller needs one
            // handler for both.
            EXPECT_THROW(M3uSnapshot::fromJson(c.json), JsonFormatError);
        }
    }
    // Picks the null-or-missing logo case by position, so a case inserted before it would break
    // these checks.
    const M3uSnapshot read = M3uSnapshot::fromJson(cases[2].json);
    ASSERT_EQ(read.episodes("s").size(), 2u);
    EXPECT_EQ(read.episodes("s")[1].episode, 3);
    EXPECT_TRUE(read.episodes("s")[1].logo.empty());
    // "a" is an episode id here, but "streams" is empty. URLs are looked up in the streams alone,
    // so the episode list does not make the id known.
    EXPECT_EQ(read.stream("a"), std::nullopt);
}

// Every real playlist: each entry ends up once as a channel, a movie, an episode or a duplicate,
// and every episode title is the one episodeName finds.
TEST(M3uCatalog, RealPlaylistsAccountForEveryEntry) {
    const fs::path root = fs::path(ZUNO_TESTDATA_DIR) / "m3u";
    ZUNO_SKIP_WITHOUT_TEST_DATA(root);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) continue;
        SCOPED_TRACE(item.path().filename().string());
        const M3uList list = parseM3u(readFile(item.path()));
        std::vector<std::pair<std::string, std::string>> episodeNames;
        for (const M3uEntry& entry : list.entries) {
            if (entry.kind() == M3uKind::episode) {
                // Uses the whole name when no title follows the marker, the same fallback the
                // catalog applies to "DARK S01E02" above.
                episodeNames.emplace_back(std::string(entry.name()),
                                          episodeName(entry.name()).value_or(std::string(entry.name())));
            }
        }
        const std::size_t entries = list.entries.size();
        const M3uCatalog catalog = M3uCatalog::build(list);
        // Series are left out of the sum because they group episodes that are already counted;
        // adding them would count those entries twice.
        EXPECT_EQ(catalog.entries(Library::LIVE).size() + catalog.entries(Library::MOVIES).size() +
                      catalog.episodeCount() + catalog.duplicates(),
                  entries);
        EXPECT_EQ(catalog.snapshot()->streams().size(), entries - catalog.duplicates());
        std::vector<std::string> titles;
        for (const M3uSeriesEpisodes& series : catalog.snapshot()->series()) {
            for (const M3uEpisode& episode : series.episodes) titles.emplace_back(episode.title);
        }
        std::vector<std::string> expected;
        for (const auto& [name, title] : episodeNames) expected.push_back(title);
        // std::includes needs both ranges sorted. It respects repeats, so a title found twice in
        // the catalog must occur at least twice among the expected ones.
        std::sort(titles.begin(), titles.end());
        std::sort(expected.begin(), expected.end());
        // Tests for a subset, not equality: the expected list was taken before duplicates were
        // dropped, so it may hold titles the catalog no longer has.
        EXPECT_TRUE(std::includes(expected.begin(), expected.end(), titles.begin(), titles.end()));
    }
}

}  // namespace
}  // namespace zuno
