/*
 * Pins down how a download's details become a file name, a path check, a refusal message, a retry
 * delay and a size text, and how a Download yields its progress and its playable and series items.
 * The tests share no state, and most compare calls with exact expected values, so changing a
 * limit, a rounding or a wording fails here. File names get two tests because they work in two
 * steps: a cleaned plain name, then a tag when that name could belong to another row.
 */
#include "data/downloads/download.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(DownloadRules, FileNames) {
    struct Case {
        const char* name;
        std::string prefix, id, extension, file;
    };
    // Characters outside the kept set become underscores, one per UTF-16 unit: é is one unit and
    // the emoji two, hence three. An extension that is empty, too long or dotted falls back to
    // mp4.
    const std::vector<Case> cases = {
        {"unsafe characters", "MOVIE", "a b/c", "mkv", "MOVIE-a_b_c.mkv"},
        {"kept punctuation", "EPISODE", "x.y_z-1", "mp4", "EPISODE-x.y_z-1.mp4"},
        {"parent traversal stays inside", "MOVIE", "../..", "mp4", "MOVIE-.._...mp4"},
        {"long extension", "MOVIE", "1", "matroska9", "MOVIE-1.mp4"},
        {"extension with a dot", "MOVIE", "1", "m.kv", "MOVIE-1.mp4"},
        {"empty extension", "MOVIE", "1", "", "MOVIE-1.mp4"},
        {"non-ASCII, one per code unit", "MOVIE", "é😀", "ts", "MOVIE-___.ts"},
        {"id cut to 80", "MOVIE", std::string(100, 'a'), "mp4", "MOVIE-" + std::string(80, 'a') + ".mp4"},
        {"series poster", "SERIES", "77", "art", "SERIES-77.art"},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadRules::fileName(c.prefix, c.id, c.extension), c.file) << c.name;
}

TEST(DownloadRules, EveryRowHasAFileNameOfItsOwn) {
    const auto row = [](std::string id, ContentKind kind, std::string remoteId) {
        return Download{.id = std::move(id), .playlistId = "p1", .kind = kind, .remoteId = std::move(remoteId),
                        .extension = "mkv"};
    };
    // The plain name wherever it can be no other row's: names stored before stay where they are.
    EXPECT_EQ(DownloadRules::fileNameFor(row("p1:MOVIE:42", ContentKind::MOVIE, "42")), "MOVIE-42.mkv");
    // Cleaning leaves x.y unchanged and the id is just playlist, kind and remote id joined, so the
    // plain name needs no tag.
    EXPECT_EQ(DownloadRules::fileNameFor(row("p1:EPISODE:x.y", ContentKind::EPISODE, "x.y")), "EPISODE-x.y.mkv");
    struct Case {
        const char* name;
        Download download;
    };
    const std::vector<Case> tagged = {
        {"another id naming stream 42", row("p1:MOVIE:42:copy", ContentKind::MOVIE, "42")},
        {"a remote id the name cleans", row("p1:MOVIE:a b", ContentKind::MOVIE, "a b")},
        {"a remote id the name cuts", row("p1:MOVIE:" + std::string(90, 'a'), ContentKind::MOVIE, std::string(90, 'a'))},
    };
    // Seeded with the plain names these rows would otherwise get, so insert fails on a fallback to
    // one of them as well as on two equal tagged names.
    std::set<std::string> names = {"MOVIE-42.mkv", "MOVIE-a_b.mkv", "MOVIE-" + std::string(80, 'a') + ".mkv"};
    for (const auto& c : tagged) {
        const std::string name = DownloadRules::fileNameFor(c.download);
        EXPECT_TRUE(names.insert(name).second) << c.name << ": " << name << " is another row's";
        // Measures from the last tilde to the end: 1 + 16 + 4 = 21 characters for tilde, tag and
        // ".mkv".
        EXPECT_EQ(name.size() - name.rfind('~'), std::string("~0123456789abcdef.mkv").size()) << c.name << ": " << name;
        EXPECT_EQ(DownloadRules::fileNameFor(c.download), name) << c.name << ": not stable";
    }
    // A plain name that holds another row's finished file is not taken.
    EXPECT_NE(DownloadRules::fileNameFor(row("p1:MOVIE:42", ContentKind::MOVIE, "42"), true), "MOVIE-42.mkv");
}

TEST(DownloadRules, SafeSegments) {
    for (const char* id : {"", ".", "..", "a/b", "/", "a\\b"}) EXPECT_FALSE(DownloadRules::isSafeSegment(id)) << id;
    // The explicit length keeps the NUL inside the string; without it the text would end after
    // "a".
    EXPECT_FALSE(DownloadRules::isSafeSegment(std::string("a\0b", 3)));
    // Dots are refused only when they form exactly "." or "..".
    for (const char* id : {"3f2c1a9e-0b1d-4c7e-9f00-1234567890ab", "...", "a..b"}) {
        EXPECT_TRUE(DownloadRules::isSafeSegment(id)) << id;
    }
}

TEST(DownloadRules, RefusalMessagesAndBackOff) {
    EXPECT_EQ(DownloadRules::failure(401),
              "The provider refused the download (HTTP 401). Another device may be using the connection.");
    EXPECT_EQ(DownloadRules::failure(403),
              "The provider refused the download (HTTP 403). Another device may be using the connection.");
    EXPECT_EQ(DownloadRules::failure(404), "The provider no longer offers this title.");
    EXPECT_EQ(DownloadRules::failure(410), "The provider no longer offers this title.");
    EXPECT_EQ(DownloadRules::failure(500), "The provider returned HTTP 500.");
    // The delay doubles from one minute and is capped at 30: attempt 4 gives 16, and attempt 5
    // would give 32.
    const std::vector<long long> minutes = {1, 2, 4, 8, 16, 30, 30, 30};
    for (std::size_t n = 0; n < minutes.size(); ++n) EXPECT_EQ(DownloadRules::retryDelayMs(static_cast<int>(n)), minutes[n] * 60'000) << n;
    // Doubling 1000 times fits no integer, so the cap must hold without computing the power.
    EXPECT_EQ(DownloadRules::retryDelayMs(1000), 30 * 60'000);
}

TEST(DownloadRules, FormatBytes) {
    // Units step by 1000 and values keep three significant digits. The unit is chosen before
    // rounding, so 999,999 becomes 1000 kB, not 1.00 MB.
    const std::vector<std::pair<long long, std::string>> cases = {
        {0, "0 B"},           {999, "999 B"},          {1000, "1.00 kB"},        {1500, "1.50 kB"},
        {15'000'000, "15.0 MB"}, {150'000'000'000, "150 GB"}, {1'500'000'000'000'000, "1500 TB"},
        {999'999, "1000 kB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(formatBytes(bytes), text) << bytes;
}

TEST(Download, DerivedValues) {
    Download episode{.id = "p1:EPISODE:9", .playlistId = "p1", .kind = ContentKind::EPISODE, .remoteId = "9",
                     .title = "Pilot", .subtitle = "S1 E1", .artworkUrl = "file:///tmp/a.art", .extension = "mkv",
                     .parentId = "p1:SERIES:77", .seriesTitle = "Show", .seriesArtworkUrl = "file:///tmp/s.art",
                     .seasonNumber = 1, .episodeNumber = 1, .bytesDownloaded = 150, .totalBytes = 100,
                     .filePath = "/data/downloads/p1/EPISODE-9.mkv"};
    // 150 of 100 bytes would be 1.5; the result is held at 1.
    EXPECT_EQ(episode.fraction(), 1.0);
    EXPECT_EQ(Download{.totalBytes = 0}.fraction(), std::nullopt);
    EXPECT_EQ((Download{.bytesDownloaded = 25, .totalBytes = 100}.fraction()), 0.25);

    auto item = episode.item();
    EXPECT_EQ(item.streamUrl, "file:///data/downloads/p1/EPISODE-9.mkv");
    EXPECT_EQ(item.artSeed, javaHashCode("SERIES"));
    EXPECT_EQ(item.kind, ContentKind::EPISODE);
    EXPECT_EQ(item.parentId, "p1:SERIES:77");
    EXPECT_EQ(Download{.kind = ContentKind::MOVIE}.item().artSeed, javaHashCode("MOVIES"));
    EXPECT_EQ(Download{}.item().streamUrl, "");

    auto series = episode.seriesItem();
    ASSERT_TRUE(series);
    EXPECT_EQ(series->id, "p1:SERIES:77");
    // The remote id comes from the tail of the parent id, "p1:SERIES:77".
    EXPECT_EQ(series->remoteId, "77");
    EXPECT_EQ(series->title, "Show");
    EXPECT_EQ(series->kind, ContentKind::SERIES);
    EXPECT_EQ(series->extension, "mp4");
    EXPECT_EQ(series->artworkUrl, "file:///tmp/s.art");
    episode.seriesTitle.reset();
    // With no series title, the episode's own title stands in.
    EXPECT_EQ(episode.seriesItem()->title, "Pilot");
    EXPECT_EQ(Download{}.seriesItem(), std::nullopt);
}

}  // namespace
}  // namespace zuno
