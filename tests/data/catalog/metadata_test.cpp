/*
 * Covers the path of film and series metadata from a server's JSON to the caller. The first group
 * decodes answers without any network, checking which sources count as reliable and which
 * addresses are let through. The later groups use a rig with a fake server, a real database and a
 * virtual clock to check the query strings, the error texts and the cache. A lookup consults the
 * cache first, asks the server when the entry is absent, expired, outdated or bypassed by force,
 * and falls back to stored media when the request fails.
 */
#include "data/catalog/metadata_repository.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/catalog/metadata_answers.h"
#include "data/catalog/metadata_server_client.h"
#include "data/catalog/metadata_settings_store.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/fake_metadata_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using test::FakeMetadataServer;
namespace answers = metadataAnswers;

constexpr const char* ok = "<ok>";

// Builds a minimal valid answer, so a test can vary one part. The texts are pasted in unescaped,
// and extra lands inside the media object after genres, so a non-empty one must begin with a
// comma.
std::string lookupBody(std::string source, std::string kind, std::string extra = "") {
    return R"({"source":")" + source + R"(","media":{"tmdbId":603,"kind":")" + kind +
           R"(","title":"The Matrix","overview":"","genres":[])" + extra + "}}";
}

// The outcome of decoding: ok (and the verified flag), "none", or the format error's text.
std::string lookupOutcome(const std::string& body, ContentKind kind) {
    try {
        // An empty result means the server knows no such title, which is a valid answer; a
        // malformed one throws instead. Exceptions of other types are not caught here and fail the
        // test.
        const auto media = answers::parseLookup(body, kind);
        if (!media) return "none";
        return media->verified ? "verified" : "unverified";
    } catch (const JsonFormatError& error) {
        return error.what();
    }
}

TEST(MetadataAnswersTest, LookupAnswers) {
    // Whether media is verified follows from the source field alone: the "no source" row carries
    // its own "verified":true and still ends unverified. A null media means not found, but a
    // missing one is an error. The two error texts tell a wrong outer shape from wrong contents,
    // and a media list belongs to the second kind.
    const std::vector<std::tuple<const char*, std::string, ContentKind, std::string>> cases = {
        {"imdb id is reliable", lookupBody("imdb-id", "MOVIE"), ContentKind::MOVIE, "verified"},
        {"provider id is reliable", lookupBody("provider-id", "MOVIE"), ContentKind::MOVIE, "verified"},
        {"search is reliable", lookupBody("search", "MOVIE"), ContentKind::MOVIE, "verified"},
        {"a loose guess is not", lookupBody("fuzzy", "MOVIE"), ContentKind::MOVIE, "unverified"},
        {"no source", R"({"media":{"tmdbId":1,"kind":"SERIES","title":"x","overview":"","genres":[],"verified":true}})",
         ContentKind::SERIES, "unverified"},
        {"not found", R"({"source":"none","media":null})", ContentKind::MOVIE, "none"},
        {"series for a movie", lookupBody("imdb-id", "SERIES"), ContentKind::MOVIE, "Unexpected media"},
        {"unknown kind for a series", lookupBody("imdb-id", "TV"), ContentKind::SERIES, "Unexpected media"},
        {"id as text", R"({"media":{"tmdbId":"603","kind":"MOVIE","title":"x","overview":"","genres":[]}})",
         ContentKind::MOVIE, "Unexpected media"},
        {"genres missing", R"({"media":{"tmdbId":603,"kind":"MOVIE","title":"x","overview":""}})", ContentKind::MOVIE,
         "Unexpected media"},
        {"media is a list", R"({"media":[]})", ContentKind::MOVIE, "Unexpected media"},
        {"no media", R"({"source":"imdb-id"})", ContentKind::MOVIE, "Expected { media }"},
        {"not an object", "[]", ContentKind::MOVIE, "Expected { media }"},
        {"not JSON", "<html>", ContentKind::MOVIE, "Expected { media }"},
    };
    for (const auto& [name, body, kind, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lookupOutcome(body, kind), expected);
    }
}

TEST(MetadataAnswersTest, OnlyWebAddressesReachACaller) {
    // The whole address has to match, not a part of it: https, one of two exact hosts, and v as
    // the sole parameter with a value. That is why a longer host that merely starts with the right
    // name fails, and so does a script address that contains a valid one.
    const std::vector<std::tuple<const char*, bool>> trailers = {
        {"https://www.youtube.com/watch?v=vKQi3bBA1y8", true},
        {"https://youtube.com/watch?v=a_b-C", true},
        {"http://www.youtube.com/watch?v=vKQi3bBA1y8", false},
        {"https://www.youtube.com/watch?v=vKQi3bBA1y8&t=10", false},
        {"https://www.youtube.com/watch?list=x&v=vKQi3bBA1y8", false},
        {"https://www.youtube.com/watch?v=", false},
        {"https://www.youtube.com/watch?v=abc#x", false},
        {"https://www.youtube.com.evil.example/watch?v=abc", false},
        {"https://vimeo.com/watch?v=abc", false},
        {"javascript:alert(1)//https://www.youtube.com/watch?v=abc", false},
    };
    for (const auto& [url, expected] : trailers) {
        SCOPED_TRACE(url);
        EXPECT_EQ(answers::isTrailerUrl(url), expected);
    }
    // One plain file name may follow the size directory. A further slash or a climb with ".." is
    // refused even on the right host.
    const std::vector<std::tuple<const char*, bool>> images = {
        {"https://image.tmdb.org/t/p/w500/abc-1.jpg", true},
        {"http://image.tmdb.org/t/p/w500/abc.jpg", false},
        {"https://image.tmdb.org/t/p/w500/../abc.jpg", false},
        {"https://image.tmdb.org/t/p/w500/a/b.jpg", false},
        {"https://images.example/t/p/w500/abc.jpg", false},
    };
    for (const auto& [url, expected] : images) {
        SCOPED_TRACE(url);
        EXPECT_EQ(answers::isImageUrl(url), expected);
    }

    // In a complete answer an unacceptable address costs just that field, and a bad cast entry
    // just that entry; the rest of the media is still returned.
    const auto media = answers::parseLookup(FakeMetadataServer::fixture("lookup_matrix.json"), ContentKind::MOVIE);
    ASSERT_TRUE(media);
    EXPECT_TRUE(media->verified);
    EXPECT_EQ(media->posterUrl, "https://image.tmdb.org/t/p/w500/matrix-poster.jpg");
    EXPECT_EQ(media->backdropUrl, std::nullopt);  // a script address
    EXPECT_EQ(media->trailerUrl, "https://www.youtube.com/watch?v=vKQi3bBA1y8");
    EXPECT_EQ(media->genres, (std::vector<std::string>{"Action", "Science Fiction"}));
    EXPECT_EQ(media->rating, 8.0);
    EXPECT_EQ(media->runtimeMinutes, 136);
    ASSERT_EQ(media->cast.size(), 2u);  // the entry with a text id is skipped
    EXPECT_EQ(media->cast[0], (MediaCredit{6384, "Keanu Reeves", "Neo", "https://image.tmdb.org/t/p/w185/keanu.jpg"}));
    EXPECT_EQ(media->cast[1], (MediaCredit{530, "Carrie-Anne Moss", "", std::nullopt}));  // a file address
    EXPECT_EQ(media->crew.size(), 1u);
}

TEST(MetadataAnswersTest, StoredFormKeepsItsKeyOrderAndReadsBack) {
    auto media = answers::parseLookup(FakeMetadataServer::fixture("lookup_matrix.json"), ContentKind::MOVIE);
    ASSERT_TRUE(media);
    const auto json = answers::toJson(*media);
    // Collects the keys in the order in which they are written, so a reordered field fails the
    // test even though the JSON would mean the same.
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"tmdbId", "kind", "title", "overview", "posterUrl", "releaseDate", "rating",
                                              "genres", "backdropUrl", "tagline", "runtimeMinutes", "cast", "crew",
                                              "trailerUrl", "verified"}));
    // An absent value is stored as null and its key stays, so the list of keys does not depend on
    // what the server knew.
    EXPECT_TRUE(json["tagline"].is_null());
    EXPECT_EQ(json["cast"][0].dump(),
              R"({"id":6384,"name":"Keanu Reeves","role":"Neo","profileUrl":"https://image.tmdb.org/t/p/w185/keanu.jpg"})");
    JsonReader reader;
    // Whole objects are compared, so the verified flag has to survive storage. decodeMedia
    // therefore takes it from the stored JSON, unlike parseLookup, which works it out from the
    // source.
    EXPECT_EQ(answers::decodeMedia(reader.parse(json.dump())), media);
}

TEST(MetadataAnswersTest, PeopleAnswers) {
    const auto people = answers::parsePeople(FakeMetadataServer::fixture("people.json"));
    std::vector<long long> ids;
    for (const auto& person : people) ids.push_back(person.id);
    // id 0 and the blank name are skipped; the ninth person and later are dropped.
    EXPECT_EQ(ids, (std::vector<long long>{6384, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(people[0].knownFor, (std::vector<std::string>{"The Matrix", "John Wick", "Speed"}));
    EXPECT_EQ(people[0].department, "Acting");
    // The name keeps its outer spaces: a blank name removes the person, but a usable one is not
    // trimmed.
    EXPECT_EQ(people[1].name, " Anne Hathaway ");
    EXPECT_EQ(people[1].profileUrl, std::nullopt);  // plain http
    EXPECT_EQ(people[1].knownFor, std::vector<std::string>{"Interstellar"});
    EXPECT_EQ(people[2].profileUrl, std::nullopt);  // a path that climbs
    // A wrong type, a missing key, a wrong outer value and text that is not JSON must give the
    // same message, so callers have one kind of failure to handle.
    for (const char* body : {R"({"people":{}})", "{}", "[]", "oops"}) {
        SCOPED_TRACE(body);
        try {
            answers::parsePeople(body);
            // Reached when nothing was thrown; without it an accepted body would pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const JsonFormatError& error) {
            EXPECT_STREQ(error.what(), "Expected { people }");
        }
    }
}

// The id has the form playlist, kind and remote id, as in "pl:MOVIE:1", which the cache keys below
// are built on. The default title is the one the fake server is given an answer for.
CatalogItem item(std::string remoteId, ContentKind kind = ContentKind::MOVIE, std::string title = "The Matrix") {
    CatalogItem result;
    result.id = catalogId("pl", kind, remoteId);
    result.playlistId = "pl";
    result.kind = kind;
    result.title = std::move(title);
    return result;
}

// A metadata server, the gate on a virtual clock, a real transport and a real database.
struct Rig {
    // Without an address the rig uses its own server's with "//" added, so the clean-up of the
    // setting is exercised in these tests. This works because server is declared before settings,
    // and settings before client, whatever the order written here.
    explicit Rig(std::optional<std::string> url = std::nullopt)
        : settings(url.value_or(server.baseUrl() + "//")), client(gate, transport.asCall(), settings.baseUrl()) {}

    FakeMetadataServer server;  // before the transport, which closes its connections first
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    MetadataSettingsStore settings;
    MetadataServerClient client;
    // Holds references to the members above, so it is declared last and destroyed first.
    MetadataRepository repository{*database, settings, client, clock};

    // Runs the event loop until the lookup is done; a failure of the lookup comes out of this call
    // as an exception.
    std::optional<MediaMetadata> lookup(const CatalogItem& what, bool force = false, std::string language = "en") {
        return runUntilComplete(repository.lookup(what, force, std::move(language)));
    }
    // Lets every cooldown of the gate pass.
    void coolDown() { clock.advance(4 * 3600 * 1000LL); }
};

TEST(MetadataClientTest, RequestsCarryTheirParametersAndTheLanguageRule) {
    Rig rig;
    rig.server.answer("lookup", "The Matrix", FakeMetadataServer::fixture("lookup_matrix.json"));
    // An id the provider supplied is kept under this key, and the lookup sends it as tmdbId beside
    // the title, as the first query below shows.
    rig.database->putMeta("provider-tmdb:pl:MOVIE:1", "603");
    ASSERT_TRUE(rig.lookup(item("1")));
    ASSERT_TRUE(rig.lookup(item("1"), true, "de"));
    // The search text is 150 characters long so that the cut to 100 shows in the query checked
    // below.
    runUntilComplete(rig.client.people(std::string(150, 'x'), "pt-BR"));
    runUntilComplete(rig.client.person(6384, "en"));
    runUntilComplete(rig.client.related(ContentKind::SERIES, 1399, "fr"));

    const auto requests = rig.server.server().requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].path, "/v1/lookup");
    // The request in English carries no language parameter, while the German one at the next index
    // does. The space in the title must be sent as %20.
    EXPECT_EQ(requests[0].query, "kind=movie&title=The%20Matrix&tmdbId=603");
    EXPECT_EQ(requests[0].header("accept"), "application/json");
    EXPECT_EQ(requests[1].query, "kind=movie&title=The%20Matrix&tmdbId=603&language=de");
    EXPECT_EQ(requests[2].query, "query=" + std::string(100, 'x') + "&language=pt-BR");
    EXPECT_EQ(requests[3].query, "id=6384");
    EXPECT_EQ(requests[4].query, "kind=series&id=1399&language=fr");
    // The cache key carries the language only when it is not English.
    EXPECT_TRUE(rig.database->getMeta("tmdb-info:pl:MOVIE:1"));
    EXPECT_TRUE(rig.database->getMeta("tmdb-info:pl:MOVIE:1@de"));

    // Channels and episodes are never looked up.
    EXPECT_EQ(rig.lookup(item("2", ContentKind::LIVE)), std::nullopt);
    // The count is still five, so the channel was turned away before a request was made.
    EXPECT_EQ(rig.server.server().requestCount(), 5u);
}

TEST(MetadataClientTest, FailuresBecomeMetadataTexts) {
    struct Case {
        const char* name;
        int status;  // the fake's failure switch; 0: a closed port
        std::string text;
        bool retryable;
        std::optional<int> statusCode;
    };
    // Retrying is offered for a rate limit, a server failure and a missing connection, where a
    // later attempt may succeed, but not for a 404 or an unreadable answer. The status code is
    // empty when the failure was not an HTTP status.
    const std::vector<Case> cases = {
        {"rate limited", 429, std::string(errorText::tmdbRateLimited), true, 429},
        {"server failure", 503, std::string(errorText::tmdbUnavailable), true, 503},
        {"not found", 404, std::string(errorText::tmdbUnavailable), false, 404},
        {"malformed answer", -1, std::string(errorText::tmdbUnavailable), false, std::nullopt},
        {"no connection", 0, std::string(errorText::tmdbConnect), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case gives it a new gate, so the cooldown after one failure cannot
        // hold up the next. The optional lets the address be chosen before the rig is built.
        std::optional<Rig> rig;
        if (c.status == 0) {
            // Nothing listens on this port, so the connection itself fails and no answer arrives.
            rig.emplace("http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()));
        } else {
            rig.emplace();
            rig->server.fail(c.status);
        }
        try {
            runUntilComplete(rig->client.people("keanu", "en"));
            ADD_FAILURE() << "no failure";
        } catch (const ProviderException& error) {
            EXPECT_EQ(error.message(), c.text);
            EXPECT_EQ(error.retryable(), c.retryable);
            EXPECT_EQ(error.statusCode(), c.statusCode);
            EXPECT_FALSE(error.cancelled());
            // The original error must stay attached, since the text shown to the user no longer
            // says what went wrong.
            EXPECT_TRUE(error.cause());
        }
    }
}

TEST(MetadataRepositoryTest, CacheRules) {
    Rig rig;
    rig.server.answer("lookup", "The Matrix", FakeMetadataServer::fixture("lookup_matrix.json"));
    const CatalogItem matrix = item("1");

    // A fresh answer is stored for 7 days and then served without a request.
    const auto first = rig.lookup(matrix);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->verified);
    // Seven days are 604,800,000 ms. One millisecond before that the entry is still served, and at
    // the full time it has expired. Since the server repeats the same answer, the request count,
    // not the result, tells the cache from a new request.
    rig.clock.advanceNowMs(604'800'000 - 1);
    EXPECT_EQ(rig.lookup(matrix), first);
    EXPECT_EQ(rig.server.server().requestCount(), 1u);
    // Expired: asked again.
    rig.clock.advanceNowMs(1);
    EXPECT_EQ(rig.lookup(matrix), first);
    EXPECT_EQ(rig.server.server().requestCount(), 2u);
    // Forced: asked again.
    rig.lookup(matrix, true);
    EXPECT_EQ(rig.server.server().requestCount(), 3u);

    // Not found is an answer too, kept for one day.
    const CatalogItem unknown = item("2", ContentKind::SERIES, "Unknown Show");
    // The fake has no answer for this title. The empty result must be cached as well, or each view
    // of an unknown show would ask the server again.
    EXPECT_EQ(rig.lookup(unknown), std::nullopt);
    // One day is 86,400,000 ms, with the same exact limit as above. The first lookup of this show
    // was request 4, and the one after expiry is request 5.
    rig.clock.advanceNowMs(86'400'000 - 1);
    EXPECT_EQ(rig.lookup(unknown), std::nullopt);
    EXPECT_EQ(rig.server.server().requestCount(), 4u);
    rig.clock.advanceNowMs(1);
    rig.lookup(unknown);
    EXPECT_EQ(rig.server.server().requestCount(), 5u);
}

TEST(MetadataRepositoryTest, OldEntriesAreRefetchedAndFailuresFallBackToTheCache) {
    Rig rig;
    const CatalogItem matrix = item("1");
    JsonReader reader;
    const auto media = answers::parseLookup(FakeMetadataServer::fixture("lookup_matrix.json"), ContentKind::MOVIE);
    ASSERT_TRUE(media);
    // The expiry lies 1,000,000 ms ahead, so the old version number is the one reason left to ask
    // the server again.
    const long long future = rig.clock.nowMs() + 1'000'000;
    const std::string oldEntry =
        R"({"version":4,"expires":)" + std::to_string(future) + R"(,"media":)" + answers::toJson(*media).dump() + "}";
    rig.database->putMeta(MetadataRepository::cacheKey(matrix.id, "en"), oldEntry);

    // A version-4 entry is refetched before it expires; the server fails, so its media is shown.
    rig.server.fail(503);
    // The result equals the stored media and the count is 1, which together show that the server
    // was asked first and the old entry used after it failed.
    EXPECT_EQ(rig.lookup(matrix), media);
    EXPECT_EQ(rig.server.server().requestCount(), 1u);

    // The server answers again: the entry is replaced by a current one.
    rig.server.fail(0);
    rig.coolDown();
    // The new answer is an unverified one, so it cannot be mistaken for the verified media of the
    // old entry.
    rig.server.answer("lookup", "The Matrix", lookupBody("fuzzy", "MOVIE"));
    const auto fresh = rig.lookup(matrix);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->verified);
    const JsonValue stored = reader.parse(*rig.database->getMeta("tmdb-info:pl:MOVIE:1"));
    EXPECT_EQ(member(stored, "version")->get_int64().value(), 5);

    // No cache and a failing server: the failure reaches the caller. An unreadable entry is none.
    rig.server.fail(429);
    rig.coolDown();
    // Text that is not JSON must count as no entry. There is then nothing to fall back on, and the
    // rate-limit failure goes on to the caller.
    rig.database->putMeta(MetadataRepository::cacheKey("pl:MOVIE:3", "en"), "{not json");
    try {
        rig.lookup(item("3"));
        ADD_FAILURE() << "no failure";
    } catch (const ProviderException& error) {
        EXPECT_EQ(error.message(), errorText::tmdbRateLimited);
    }
}

TEST(MetadataRepositoryTest, SwitchedOffAndProviderIds) {
    // An address of spaces alone switches the feature off: lookups return nothing instead of
    // failing, and people() is null, so callers have to test it.
    Rig off{"  "};
    EXPECT_FALSE(off.settings.enabled());
    EXPECT_EQ(off.repository.people(), nullptr);
    EXPECT_EQ(off.lookup(item("1")), std::nullopt);

    Rig on;
    EXPECT_EQ(on.settings.baseUrl(), on.server.baseUrl());  // the trailing "//" dropped
    EXPECT_EQ(on.repository.people(), &on.client);
    // The stored text must consist of digits from the first character to the last. Even a leading
    // space makes it no id, whereas listTmdbId trims such a text when it comes from a provider.
    const std::vector<std::tuple<const char*, std::optional<long long>>> ids = {
        {"603", 603}, {" 603", std::nullopt}, {"6o3", std::nullopt}, {"", std::nullopt}, {"-1", std::nullopt}};
    for (const auto& [stored, expected] : ids) {
        SCOPED_TRACE(stored);
        // Writes to the same key on each pass, so a row is checked against its own value, not one
        // left by the row before.
        on.database->putMeta("provider-tmdb:pl:MOVIE:9", stored);
        EXPECT_EQ(on.repository.providerTmdbId(item("9")), expected);
    }
}

}  // namespace
}  // namespace zuno
