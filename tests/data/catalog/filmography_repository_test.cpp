/*
 * Tests the path from a metadata answer to titles in a playlist: a person's credits or a film's
 * related titles are fetched from a fake server, parsed, and matched against items in a real
 * database file. Each repository test that needs storage or requests builds its own Rig, adds what
 * it needs, and runs the asynchronous calls to completion. Request counts show which answers were
 * reused, so the calls before a count are part of the check. The parser and RelatedTitleRules
 * tests work on values alone.
 */
#include "data/catalog/filmography_repository.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "base/when_all.h"
#include "data/catalog/metadata_answers.h"
#include "data/catalog/metadata_server_client.h"
#include "data/catalog/related_title_rules.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/fake_metadata_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using test::FakeMetadataServer;

PersonCredit credit(long long tmdbId, std::vector<std::string> keys, std::optional<int> year,
                    ContentKind kind = ContentKind::MOVIE) {
    PersonCredit c;
    c.tmdbId = tmdbId;
    c.kind = kind;
    c.year = year;
    c.keys = std::move(keys);
    return c;
}

// One wired-up repository for a test. Members are initialised in declaration order and several are
// built from earlier ones, so gate must follow throttle and clock, and repository must follow
// database, client and clock. Destruction runs in reverse, which releases the database before the
// directory its file lies in.
struct Rig {
    FakeMetadataServer server;
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    MetadataServerClient client{gate, transport.asCall(), server.baseUrl()};
    FilmographyRepository repository{*database, client, clock};
    long long order = 0;

    Rig() { database->putPlaylist({.id = "pl", .name = "Home", .baseUrl = "http://p.example/", .credentials = "sealed",
                                   .lastSync = 1000}); }

    // Stores an item and returns the row, whose id has a form such as "pl:MOVIE:1". Items made
    // here always have artwork, so it cannot decide between two of them. Any kind but SERIES goes
    // to the movie library.
    ItemRow add(ContentKind kind, std::string remoteId, std::string title, std::optional<int> year,
                std::optional<long long> tmdbId = std::nullopt) {
        ItemRow row;
        // The id is built before remoteId is moved into the row below; afterwards the string could
        // no longer be relied on for the id.
        row.id = catalogId("pl", kind, remoteId);
        row.playlistId = "pl";
        row.categoryId = "pl:c";
        row.library = kind == ContentKind::SERIES ? Library::SERIES : Library::MOVIES;
        row.remoteId = std::move(remoteId);
        row.kind = kind;
        row.title = std::move(title);
        row.sortOrder = order++;
        row.year = year;
        row.tmdbId = tmdbId;
        row.artworkUrl = "https://img.example/a.jpg";
        database->putItem(row);
        return row;
    }
    // media is inserted as raw JSON, so it must be a complete value, such as an object or null. A
    // record that is meant to be malformed has to go through putMeta directly.
    void cache(const std::string& key, const std::string& media) {
        database->putMeta(key, R"({"version":5,"expires":1,"media":)" + media + "}");
    }
    // Four hours, 14,400,000 ms, on the whole clock rather than nowMs alone, so that the gate's
    // pause after a failed request is over.
    void coolDown() { clock.advance(4 * 3600 * 1000LL); }
};

std::vector<std::string> ids(const std::vector<FilmographyTitle>& titles) {
    std::vector<std::string> out;
    for (const auto& t : titles) out.push_back(t.item.id.str());
    return out;
}

TEST(FilmographyRepositoryTest, PersonTitlesInDisplayOrder) {
    Rig rig;
    rig.add(ContentKind::MOVIE, "1", "EN | The Matrix (1999) FHD", 1999);
    rig.add(ContentKind::MOVIE, "2", "John Wick 4K", 2014);
    rig.add(ContentKind::MOVIE, "3", "Unrelated", 2014);
    rig.add(ContentKind::SERIES, "4", "Guest Show", 2019);
    rig.server.answer("person", "6384", FakeMetadataServer::fixture("person_6384.json"));

    const auto filmography = runUntilComplete(rig.repository.filmography(6384, "en"));
    ASSERT_TRUE(filmography);
    EXPECT_EQ(filmography->person.name, "Keanu Reeves");
    ASSERT_EQ(filmography->credits.size(), 3u);  // wrong kind, no title and a fractional id skipped
    EXPECT_EQ(filmography->credits[0].keys, std::vector<std::string>{"the matrix"});
    EXPECT_EQ(filmography->credits[2].episodes, 1);

    // The 2014 film comes before the 1999 one, and the 2019 show comes last because its credit has
    // 1 episode and counts as a guest role. "Unrelated" has a fitting year but no matching key.
    const auto titles = runUntilComplete(rig.repository.titles("pl", *filmography));
    EXPECT_EQ(ids(titles), (std::vector<std::string>{"pl:MOVIE:2", "pl:MOVIE:1", "pl:SERIES:4"}));
    EXPECT_EQ(titles[1].credit.tmdbId, 603);

    // Served from the cache; an unknown person is an answer too and cached likewise.
    runUntilComplete(rig.repository.filmography(6384, "en"));
    EXPECT_EQ(runUntilComplete(rig.repository.filmography(1, "en")), std::nullopt);
    EXPECT_EQ(runUntilComplete(rig.repository.filmography(1, "en")), std::nullopt);
    // Four filmography() calls and one titles() call make 2 requests, one for person 6384 and one
    // for person 1, so titles() asks the server nothing.
    EXPECT_EQ(rig.server.server().requestCount(), 2u);
}

TEST(FilmographyRepositoryTest, PersonAnswersThatAreRejected) {
    // The id in the answer must be the number that was asked for, so 7 and the text "6384" are
    // turned down alike, and a missing name is reported with the same message.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"another person", R"({"person":{"id":7,"name":"X"}})", "Unexpected person"},
        {"id as text", R"({"person":{"id":"6384","name":"X"}})", "Unexpected person"},
        {"no name", R"({"person":{"id":6384}})", "Unexpected person"},
        {"no person key", R"({"credits":[]})", "Expected { person }"},
        {"a list", R"([])", "Expected { person }"},
    };
    for (const auto& [name, body, expected] : cases) {
        SCOPED_TRACE(name);
        try {
            metadataAnswers::parseFilmography(body, 6384);
            ADD_FAILURE() << "accepted";
        } catch (const JsonFormatError& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

// Cache keys have the item id after "tmdb-info:" and may end in a suffix such as "@de". Entries
// with and without the suffix count towards the same item: item 2 is unverified in the plain entry
// but gets 605 from the other one.
TEST(FilmographyRepositoryTest, VerifiedIdsFromTheLookupCache) {
    Rig rig;
    rig.cache("tmdb-info:pl:MOVIE:1", R"({"tmdbId":603,"verified":true})");
    rig.cache("tmdb-info:pl:MOVIE:2", R"({"tmdbId":604,"verified":false})");
    rig.cache("tmdb-info:pl:MOVIE:2@de", R"({"tmdbId":605,"verified":true})");
    rig.cache("tmdb-info:pl:MOVIE:3", "null");
    rig.cache("tmdb-info:pl:MOVIE:4", R"({"tmdbId":"606","verified":true})");
    rig.database->putMeta("tmdb-info:pl:MOVIE:5", "{broken");
    // This key and the next also start with "tmdb-info:pl", so the playlist id has to be compared
    // up to its colon to leave them out.
    rig.cache("tmdb-info:pl2:MOVIE:6", R"({"tmdbId":607,"verified":true})");
    rig.cache("tmdb-info:plx:MOVIE:7", R"({"tmdbId":608,"verified":true})");
    EXPECT_EQ(rig.repository.verifiedTmdbIds("pl", false),
              (std::map<std::string, long long>{{"pl:MOVIE:1", 603}, {"pl:MOVIE:2", 605}}));
    EXPECT_EQ(rig.repository.verifiedTmdbIds("pl", true),
              (std::map<std::string, long long>{{"pl:MOVIE:1", 603}, {"pl:MOVIE:2", 605}}));
    // Now the entry has no "verified" member at all. With true as the second argument it is left
    // out, and with false 605 is still returned; an explicit false, as in item 2's plain entry, is
    // refused under both.
    rig.cache("tmdb-info:pl:MOVIE:2@de", R"({"tmdbId":605})");
    EXPECT_EQ(rig.repository.verifiedTmdbIds("pl", true), (std::map<std::string, long long>{{"pl:MOVIE:1", 603}}));
    EXPECT_EQ(rig.repository.verifiedTmdbIds("pl", false),
              (std::map<std::string, long long>{{"pl:MOVIE:1", 603}, {"pl:MOVIE:2", 605}}));
}

TEST(FilmographyRepositoryTest, LibraryIsRebuiltWhenTheCatalogChanges) {
    Rig rig;
    rig.add(ContentKind::MOVIE, "1", "Heat", 1995);
    const auto first = rig.repository.library("pl", Library::MOVIES);
    // This is pointer equality: an unchanged catalogue must give the same library object, not an
    // equal copy.
    EXPECT_EQ(rig.repository.library("pl", Library::MOVIES), first);
    rig.add(ContentKind::MOVIE, "2", "Alien", 1979);
    const auto second = rig.repository.library("pl", Library::MOVIES);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->rows.size(), 2u);
    // Only lastSync changes, from 1000 to 2000, and the items stay as they are; that alone must
    // lead to a new library.
    rig.database->putPlaylist({.id = "pl", .name = "Home", .baseUrl = "http://p.example/", .credentials = "sealed",
                               .lastSync = 2000});
    EXPECT_NE(rig.repository.library("pl", Library::MOVIES), second);
    EXPECT_TRUE(rig.repository.library("missing", Library::SERIES)->rows.empty());
}

TEST(FilmographyRepositoryTest, RelatedTitles) {
    Rig rig;
    const ItemRow matrix = rig.add(ContentKind::MOVIE, "1", "The Matrix", 1999);
    rig.add(ContentKind::MOVIE, "2", "The Matrix Reloaded", 2003);
    rig.add(ContentKind::MOVIE, "3", "The Matrix Revolutions (2003)", std::nullopt, 605);
    rig.add(ContentKind::MOVIE, "4", "The Matrix", 1999);  // a second copy of the item itself
    rig.server.answer("related", "movie:603", FakeMetadataServer::fixture("related_movie_603.json"));

    const CatalogItem item = itemModel(matrix);
    const auto rows = runUntilComplete(rig.repository.relatedTitles(item, 603, "en"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "similar-titles");
    EXPECT_EQ(ids(rows[0].titles), std::vector<std::string>{"pl:MOVIE:2"});
    EXPECT_EQ(rows[1].id, "you-may-also-like");
    EXPECT_EQ(ids(rows[1].titles), std::vector<std::string>{"pl:MOVIE:3"});

    // Concurrent and later callers share the one answer.
    auto both = runUntilComplete(whenAll(rig.repository.relatedTitles(item, 603, "en"),
                                         rig.repository.relatedTitles(item, 603, "en")));
    EXPECT_EQ(std::get<0>(both).size(), 2u);
    EXPECT_EQ(rig.server.server().requestCount("/v1/related"), 1u);
    // A day later it is asked again.
    rig.clock.advanceNowMs(86'400'000);
    runUntilComplete(rig.repository.relatedTitles(item, 603, "en"));
    EXPECT_EQ(rig.server.server().requestCount("/v1/related"), 2u);
}

TEST(FilmographyRepositoryTest, FailedAndIncompleteRelatedAnswersAreNotKept) {
    Rig rig;
    const ItemRow heat = rig.add(ContentKind::MOVIE, "1", "Heat", 1995);
    rig.add(ContentKind::MOVIE, "2", "Collateral", 2004);
    const CatalogItem item = itemModel(heat);
    rig.server.fail(503);
    EXPECT_THROW(runUntilComplete(rig.repository.relatedTitles(item, 949, "en")), ProviderException);
    rig.server.fail(0);
    rig.coolDown();
    // The answer has "similar" but no "recommendations". Its one row is shown, yet the answer
    // counts as incomplete and is not stored.
    rig.server.answer("related", "movie:949",
                      R"({"similar":[{"tmdbId":1538,"kind":"MOVIE","title":"Collateral","year":2004,"keys":["collateral"]}]})");
    const auto rows = runUntilComplete(rig.repository.relatedTitles(item, 949, "en"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ids(rows[0].titles), std::vector<std::string>{"pl:MOVIE:2"});
    runUntilComplete(rig.repository.relatedTitles(item, 949, "en"));
    // One request each for the failure, the incomplete answer and the repeat after it.
    EXPECT_EQ(rig.server.server().requestCount("/v1/related"), 3u);
}

TEST(RelatedTitleRulesTest, RowsShowEachTitleOnceAndAtMostTwelve) {
    RelatedFeeds feeds;
    feeds.similar = std::vector<PersonCredit>{};
    feeds.recommendations = std::vector<PersonCredit>{};
    std::vector<FilmographyTitle> matched;
    for (long long id = 1; id <= 14; ++id) {
        feeds.similar->push_back(credit(id, {}, std::nullopt));
        FilmographyTitle t;
        t.item.id = "item" + std::to_string(id);
        t.credit = credit(id, {}, std::nullopt);
        matched.push_back(t);
    }
    // The first row shows ids 1 to 12 of the 14 similar titles. Of the recommendations, 2 is
    // already in that row, 99 has no matched title and the second 13 is a repeat, which leaves
    // item13 once. It is still eligible because the limit kept it out of the first row.
    feeds.recommendations = {credit(2, {}, std::nullopt), credit(13, {}, std::nullopt), credit(99, {}, std::nullopt),
                             credit(13, {}, std::nullopt)};
    const auto rows = RelatedTitleRules::rows(feeds, matched);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "similar-titles");
    EXPECT_EQ(rows[0].titles.size(), 12u);
    EXPECT_EQ(rows[1].id, "you-may-also-like");
    ASSERT_EQ(rows[1].titles.size(), 1u);
    EXPECT_EQ(rows[1].titles[0].item.id, "item13");

    EXPECT_TRUE(RelatedTitleRules::rows(RelatedFeeds{}, matched).empty());
}

TEST(RelatedTitleRulesTest, ParseKeepsTheRequestedKind) {
    // The requested kind is MOVIE, so entry 2 is dropped. "recommendations" is text and not a
    // list, which leaves that feed unset instead of rejecting the whole answer.
    const auto feeds = RelatedTitleRules::parse(
        R"({"similar":[{"tmdbId":1,"kind":"MOVIE","title":"A","keys":["a"]},{"tmdbId":2,"kind":"SERIES","title":"B","keys":[]}],
            "recommendations":"none"})",
        ContentKind::MOVIE);
    ASSERT_TRUE(feeds.similar);
    ASSERT_EQ(feeds.similar->size(), 1u);
    EXPECT_EQ(feeds.similar->front().keys, std::vector<std::string>{"a"});
    EXPECT_FALSE(feeds.recommendations);
    // The top level must be an object; valid JSON of another type fails like unreadable text.
    for (const char* body : {"[]", "not json", "null"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(RelatedTitleRules::parse(body, ContentKind::MOVIE), JsonFormatError);
    }
}

}  // namespace
}  // namespace zuno
