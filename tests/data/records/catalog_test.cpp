#include "data/records/catalog.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/clock.h"

namespace zuno {
namespace {

TEST(CatalogKinds, NamesRoundTripAndUnknownTextsFallBack) {
    for (auto library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
        EXPECT_EQ(libraryFrom(name(library)), library) << name(library);
    }
    for (auto kind : {ContentKind::MOVIE, ContentKind::EPISODE, ContentKind::LIVE, ContentKind::SERIES}) {
        EXPECT_EQ(contentKindFrom(name(kind)), kind) << name(kind);
    }
    EXPECT_EQ(name(Library::MOVIES), "MOVIES");
    EXPECT_EQ(name(ContentKind::EPISODE), "EPISODE");
    EXPECT_EQ(contentKindFrom("episode"), ContentKind::MOVIE);
    EXPECT_EQ(contentKindFrom(""), ContentKind::MOVIE);
    EXPECT_EQ(libraryFrom(""), Library::LIVE);
    EXPECT_EQ(libraryFrom("movies"), Library::LIVE);
}

TEST(CatalogKinds, PlaylistTypeStoredTexts) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        PlaylistType type;
    };
    const std::vector<Case> cases = {
        {"missing text", std::nullopt, PlaylistType::xtream},
        {"m3u address", "m3u-url", PlaylistType::m3uUrl},
        {"m3u file", "m3u-file", PlaylistType::m3uFile},
        {"unknown text", "xtream", PlaylistType::xtream},
        {"empty text", "", PlaylistType::xtream},
        {"other case", "M3U-URL", PlaylistType::xtream},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(playlistTypeOf(c.stored), c.type) << c.name;
    }
    EXPECT_EQ(storedText(PlaylistType::xtream), std::nullopt);
    EXPECT_EQ(storedText(PlaylistType::m3uUrl), "m3u-url");
    EXPECT_EQ(storedText(PlaylistType::m3uFile), "m3u-file");
}

TEST(CatalogKinds, AnEpisodeIsListedInTheSeriesLibrary) {
    EXPECT_EQ(libraryOf(ContentKind::LIVE), Library::LIVE);
    EXPECT_EQ(libraryOf(ContentKind::MOVIE), Library::MOVIES);
    EXPECT_EQ(libraryOf(ContentKind::SERIES), Library::SERIES);
    EXPECT_EQ(libraryOf(ContentKind::EPISODE), Library::SERIES);
}

TEST(Identifiers, CatalogIdJoinsPlaylistKindAndRemoteId) {
    EXPECT_EQ(catalogId("p1", ContentKind::MOVIE, "123"), "p1:MOVIE:123");
    EXPECT_EQ(catalogId("p:2", ContentKind::EPISODE, ""), "p:2:EPISODE:");
}

TEST(Identifiers, JavaHashCodeOverUtf16CodeUnits) {
    struct Case {
        const char* text;
        std::int32_t hash;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 96354},
        {"LIVE", 2337004},
        {"MOVIES", -2014930109},
        {"SERIES", -1852509577},
        // é is one code unit (233), not its two UTF-8 bytes.
        {"\xC3\xA9", 233},
        // U+1F600 is the surrogate pair D83D DE00: 31 × 55357 + 56832.
        {"\xF0\x9F\x98\x80", 1772899},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(javaHashCode(c.text), c.hash) << '"' << c.text << '"';
    }
}

TEST(Identifiers, EpgChannelKeyPrefersANonBlankGuideId) {
    struct Case {
        const char* name;
        std::optional<std::string> guideId;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"guide id", "bbc.uk", "bbc.uk"},
        {"no guide id", std::nullopt, "42"},
        {"empty guide id", "", "42"},
        {"blank guide id", "  ", "42"},
        {"guide id with blanks kept as is", " x ", " x "},
    };
    for (const auto& c : cases) {
        CatalogItem item{.id = "p:LIVE:42", .kind = ContentKind::LIVE, .remoteId = "42", .epgChannelId = c.guideId};
        EXPECT_EQ(epgChannelKey(item), c.key) << c.name;
        ItemRow row{.remoteId = "42", .epgChannelId = c.guideId};
        EXPECT_EQ(epgChannelKey(row), c.key) << c.name;
    }
}

TEST(Identifiers, RandomIdIsAVersion4Uuid) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto id = randomId();
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[at], '-') << id;
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

class FixedClock final : public Clock {
public:
    explicit FixedClock(long long now) : now_(now) {}
    WallTime now() const override { return wallTimeFromEpochMs(now_); }
    MonotonicTime monotonicNow() const override { return MonotonicTime(); }
    Task<void> delay(Milliseconds) override { co_return; }
    Milliseconds jitter(Milliseconds) override { return Milliseconds(0); }

private:
    long long now_;
};

TEST(Identifiers, NowMsReadsTheProcessClock) {
    auto previous = setProcessClock(std::make_shared<FixedClock>(1'700'000'000'123));
    EXPECT_EQ(nowMs(), 1'700'000'000'123);
    setProcessClock(previous);
    EXPECT_GT(nowMs(), 1'600'000'000'000);
}

TEST(TextRules, CompareNoCaseUsesLowerCaseCodeUnits) {
    EXPECT_EQ(compareNoCase("Apple", "apple"), 0);
    EXPECT_LT(compareNoCase("apple", "Banana"), 0);
    EXPECT_GT(compareNoCase("Zebra", "apple"), 0);
    EXPECT_EQ(compareNoCase("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"), 0);  // ÉTÉ / été
    // A code point above U+FFFF orders by its high surrogate, below U+FFFD.
    EXPECT_LT(compareNoCase("\xF0\x9F\x98\x80", "\xEF\xBF\xBD"), 0);
    EXPECT_LT(compareNoCase("", "a"), 0);
}

TEST(TextRules, TitleMatchesIgnoresCase) {
    EXPECT_TRUE(titleMatches("Anything", ""));
    EXPECT_TRUE(titleMatches("The Matrix", "matrix"));
    EXPECT_TRUE(titleMatches("the matrix", "MATRIX"));
    EXPECT_FALSE(titleMatches("The Matrix", "matrices"));
    EXPECT_FALSE(titleMatches("", "a"));
}

TEST(TextRules, ControlCharactersAreCountedInUtf16CodeUnits) {
    struct Case {
        const char* name;
        std::string text;
        bool control;
    };
    const std::vector<Case> cases = {
        {"plain", "Anna", false},
        {"accented", "\xC3\xA9", false},
        {"tab", "An\tna", true},
        {"line break", "An\nna", true},
        {"nul", std::string("a\0b", 3), true},
        {"delete", "a\x7F", true},
        {"next line U+0085", "a\xC2\x85", true},
        {"U+009F", "\xC2\x9F", true},
        {"U+00A0 no-break space", "\xC2\xA0", false},
        {"emoji", "\xF0\x9F\x98\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasControlCharacters(c.text), c.control) << c.name;
    }
}

TEST(ProgressRules, CanResumeOnlyMoviesAndEpisodesBetween30SecondsAndTheLastFivePercent) {
    constexpr long long hour = 3'600'000;
    struct Case {
        const char* name;
        ContentKind kind;
        long long position;
        long long duration;
        bool resumable;
    };
    const std::vector<Case> cases = {
        {"under 30 s", ContentKind::MOVIE, 29'999, hour, false},
        {"at 30 s", ContentKind::MOVIE, 30'000, hour, true},
        {"at 57 minutes of 60 (95 %)", ContentKind::MOVIE, 57 * 60'000, hour, false},
        {"just under 95 %", ContentKind::MOVIE, 57 * 60'000 - 1, hour, true},
        {"past the end", ContentKind::MOVIE, 2 * hour, hour, false},
        {"unknown duration", ContentKind::MOVIE, 2 * hour, 0, true},
        {"episode", ContentKind::EPISODE, 10 * 60'000, hour, true},
        {"live", ContentKind::LIVE, 10 * 60'000, hour, false},
        {"live without duration", ContentKind::LIVE, 10 * 60'000, 0, false},
        {"series", ContentKind::SERIES, 10 * 60'000, hour, false},
    };
    for (const auto& c : cases) {
        PlaybackProgress progress{.kind = c.kind, .positionMs = c.position, .durationMs = c.duration};
        EXPECT_EQ(Progress::canResume(progress), c.resumable) << c.name;
    }
}

TEST(ProgressRules, FractionWatchedIsClamped) {
    struct Case {
        const char* name;
        long long position;
        long long duration;
        double fraction;
    };
    const std::vector<Case> cases = {
        {"half", 500, 1000, 0.5},
        {"unknown duration", 500, 0, 0.0},
        {"negative duration", 500, -10, 0.0},
        {"past the end", 1500, 1000, 1.0},
        {"negative position", -5, 1000, 0.0},
    };
    for (const auto& c : cases) {
        PlaybackProgress progress{.positionMs = c.position, .durationMs = c.duration};
        EXPECT_DOUBLE_EQ(Progress::fractionWatched(progress), c.fraction) << c.name;
    }
}

TEST(ProgressRules, MatchesComparesPlaylistContentAndKind) {
    CatalogItem item{.id = "p1:MOVIE:7", .playlistId = "p1", .kind = ContentKind::MOVIE};
    PlaybackProgress progress{.profileId = "me", .playlistId = "p1", .contentId = "p1:MOVIE:7", .kind = ContentKind::MOVIE};
    EXPECT_TRUE(Progress::matches(progress, item));
    auto otherPlaylist = progress;
    otherPlaylist.playlistId = "p2";
    EXPECT_FALSE(Progress::matches(otherPlaylist, item));
    auto otherContent = progress;
    otherContent.contentId = "p1:MOVIE:8";
    EXPECT_FALSE(Progress::matches(otherContent, item));
    auto otherKind = progress;
    otherKind.kind = ContentKind::EPISODE;
    EXPECT_FALSE(Progress::matches(otherKind, item));
}

TEST(Converters, ItemModelSplitsEpisodeOrderIntoSeasonAndEpisode) {
    struct Case {
        const char* name;
        ContentKind kind;
        long long sortOrder;
        std::optional<int> season;
        std::optional<int> episode;
    };
    const std::vector<Case> cases = {
        {"season 2 episode 105", ContentKind::EPISODE, 20105, 2, 105},
        {"season 0 episode 7", ContentKind::EPISODE, 7, 0, 7},
        {"season 1 episode 0", ContentKind::EPISODE, 10000, 1, 0},
        {"movie has none", ContentKind::MOVIE, 20105, std::nullopt, std::nullopt},
        {"series has none", ContentKind::SERIES, 3, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        ItemRow row{.id = "p:x", .library = Library::SERIES, .kind = c.kind, .sortOrder = c.sortOrder};
        auto item = itemModel(row);
        EXPECT_EQ(item.seasonNumber, c.season) << c.name;
        EXPECT_EQ(item.episodeNumber, c.episode) << c.name;
    }
}

TEST(Converters, ItemModelCopiesTheRowAndSeedsArtworkFromTheLibrary) {
    ItemRow row{
        .id = "p1:LIVE:9",
        .playlistId = "p1",
        .categoryId = "c1",
        .library = Library::LIVE,
        .remoteId = "9",
        .kind = ContentKind::LIVE,
        .title = "News",
        .subtitle = "24h",
        .description = "All day",
        .artworkUrl = "http://logo/9.png",
        .extension = "ts",
        .parentId = std::nullopt,
        .sortOrder = 3,
        .epgChannelId = "news.uk",
    };
    auto item = itemModel(row);
    EXPECT_EQ(item.id, row.id);
    EXPECT_EQ(item.playlistId, "p1");
    EXPECT_EQ(item.title, "News");
    EXPECT_EQ(item.subtitle, "24h");
    EXPECT_EQ(item.description, "All day");
    EXPECT_EQ(item.kind, ContentKind::LIVE);
    EXPECT_EQ(item.artworkUrl, row.artworkUrl);
    EXPECT_EQ(item.remoteId, "9");
    EXPECT_EQ(item.extension, "ts");
    EXPECT_EQ(item.epgChannelId, "news.uk");
    EXPECT_EQ(item.streamUrl, "");
    EXPECT_EQ(item.channelNumber, std::nullopt);
    EXPECT_EQ(item.artSeed, 2337004);
    row.library = Library::MOVIES;
    EXPECT_EQ(itemModel(row).artSeed, -2014930109);

    auto numbered = item.withChannelNumber(4).withStreamUrl("http://s/9.ts");
    EXPECT_EQ(numbered.channelNumber, 4);
    EXPECT_EQ(numbered.streamUrl, "http://s/9.ts");
    EXPECT_EQ(item.channelNumber, std::nullopt);
}

TEST(Converters, PlaylistModelKeepsEverythingButTheLogin) {
    PlaylistRow row{.id = "p1", .name = "Home", .baseUrl = "http://h", .credentials = "sealed", .lastSync = 5,
                    .syncing = true, .error = "Oops", .type = PlaylistType::m3uFile};
    EXPECT_EQ(playlistModel(row), (Playlist{.id = "p1", .name = "Home", .baseUrl = "http://h", .lastSync = 5,
                                            .syncing = true, .error = "Oops", .type = PlaylistType::m3uFile}));
}

TEST(ProfileJson, WritesExactlyIdNameAndAvatar) {
    Profile profile{.id = "a1", .name = "Anna", .avatar = 105};
    auto json = profileJson(profile);
    EXPECT_EQ(json, nlohmann::json::parse(R"({"id":"a1","name":"Anna","avatar":105})"));
    EXPECT_EQ(profileFromJson(json), profile);
}

TEST(ProfileJson, ReadsNonTextIdsAsTextAndRejectsBadAvatars) {
    EXPECT_EQ(profileFromJson(nlohmann::json::parse(R"({"id":12,"name":true,"avatar":3})")),
              (Profile{.id = "12", .name = "true", .avatar = 3}));
    EXPECT_THROW(profileFromJson(nlohmann::json::parse(R"({"id":"a","name":"b","avatar":"3"})")), std::invalid_argument);
    EXPECT_THROW(profileFromJson(nlohmann::json::parse(R"({"id":"a","name":"b"})")), std::invalid_argument);
    EXPECT_THROW(profileFromJson(nlohmann::json::parse(R"(["a"])")), std::invalid_argument);
}

TEST(Validation, CheckRaisesTheUserMessage) {
    EXPECT_NO_THROW(check(true, "never"));
    try {
        check(false, "Enter a profile name.");
        FAIL() << "check(false) did not raise";
    } catch (const ValidationError& error) {
        EXPECT_STREQ(error.what(), "Enter a profile name.");
        EXPECT_EQ(error.message(), "Enter a profile name.");
    }
}

}  // namespace
}  // namespace zuno
