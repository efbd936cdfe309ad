/*
 * Tests how Xtream JSON answers become catalog rows, first with the decoder alone and then with
 * the client over loopback HTTP. The decoder tests pass literal bodies, fixture files or captured
 * answers to XtreamDecoder; the tables of good and bad bodies go through outcomeOf, which turns
 * the result or the error into one comparable string. The client tests share a fixture that wires
 * a fake provider, a fake clock, the request gate and the transport into one HttpXtreamClient, and
 * failureOf plays the part of outcomeOf there. Between them the two layers show that a
 * JsonFormatError leaves the decoder as such but reaches the client's caller as a
 * ProviderException.
 */
#include "data/providers/xtream/http_xtream_client.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/xtream_decoder.h"
#include "data/providers/xtream/xtream_urls.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/file_text.h"
#include "support/test_data.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

// The tests compare these texts for full equality with what(), so a change of wording in the
// production messages has to be repeated here.
constexpr const char* incompleteText = "The provider returned an incomplete catalog.";
constexpr const char* unsupportedText = "The provider returned an unsupported or incomplete response.";
constexpr const char* notXtreamText = "The server is not a supported Xtream provider.";
constexpr const char* inactiveText = "The provider account is inactive or the credentials are incorrect.";
constexpr const char* noDetailsText = "Details are unavailable from the provider.";
constexpr const char* noEpisodesText = "The provider returned no episode information.";
// The angle brackets keep these two markers distinct from the provider messages above, so a table
// can mix all of them in one expected column.
constexpr const char* formatError = "<format error>";
constexpr const char* ok = "<ok>";

// What an operation ended in: ok, the ProviderException text, or a format error. Anything else
// (another exception type, a crash) fails the test.
std::string outcomeOf(const std::function<void()>& operation) {
    try {
        operation();
        return ok;
    } catch (const ProviderException& error) {
        // A body that decodes badly says nothing about the provider's health, so none of the three
        // flags may be set. EXPECT does not stop the test, and the text is still returned for the
        // caller's comparison.
        EXPECT_FALSE(error.retryable() || error.providerWide() || error.cancelled()) << error.what();
        return error.what();
    } catch (const JsonFormatError&) {
        // The exception's own text is dropped: the tables only distinguish malformed or wrongly
        // shaped JSON from JSON that is readable but lacks required content.
        return formatError;
    }
}

using test::readFile;

// Builds the rows a category answer would have given. For LIVE the pair {"3", 4} becomes id
// "pl:LIVE:category:3", name "C3" and sort order 4; the order is passed in so that a test can
// leave gaps.
std::vector<CategoryRow> categoryRows(Library library, std::vector<std::pair<std::string, long long>> ids) {
    std::vector<CategoryRow> rows;
    for (auto& [id, sortOrder] : ids) {
        rows.push_back({"pl:" + std::string(name(library)) + ":category:" + id, "pl", "C" + id, library, sortOrder});
    }
    return rows;
}

// Stands for a title already in the catalog, as passed to details(). The category is a series
// category even for a movie; the test that compares categoryId uses a series.
ItemRow storedItem(ContentKind kind, std::string remoteId) {
    ItemRow item;
    // The id has to be built before remoteId is moved from below, or it would be made from a
    // moved-from string.
    item.id = catalogId("pl", kind, remoteId);
    item.playlistId = "pl";
    item.categoryId = "pl:SERIES:category:4";
    item.library = kind == ContentKind::SERIES ? Library::SERIES : Library::MOVIES;
    item.remoteId = std::move(remoteId);
    item.kind = kind;
    // What details() must fall back to when the answer has no usable plot or description.
    item.description = "Stored description";
    return item;
}

// The login counts as accepted for 1, "1", true, "true" and 1.0, but not for "yes". The status is
// compared without regard to case yet is not trimmed, so " Active" is inactive. An object without
// a user_info object is not Xtream at all, while a top level that is not an object is a format
// error.
TEST(XtreamDecoderTest, AccountAnswers) {
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"auth as number", R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})", ok},
        {"auth as text", R"({"user_info":{"auth":"1","status":"active"}})", ok},
        {"auth as boolean", R"({"user_info":{"auth":true,"status":"ACTIVE"}})", ok},
        {"auth as text true", R"({"user_info":{"auth":"true","status":"Active"}})", ok},
        {"auth as whole double", R"({"user_info":{"auth":1.0,"status":"Active"}})", ok},
        {"expired", R"({"user_info":{"auth":1,"status":"Expired"}})", inactiveText},
        {"wrong login", R"({"user_info":{"auth":0}})", inactiveText},
        {"auth yes", R"({"user_info":{"auth":"yes","status":"Active"}})", inactiveText},
        {"status missing", R"({"user_info":{"auth":1}})", inactiveText},
        {"status padded", R"({"user_info":{"auth":1,"status":" Active"}})", inactiveText},
        {"no user_info", R"({"server_info":{"url":"x"}})", notXtreamText},
        {"user_info is a list", R"({"user_info":[]})", notXtreamText},
        {"user_info is text", R"({"user_info":"x"})", notXtreamText},
        {"array", R"([{"user_info":{"auth":1,"status":"Active"}}])", formatError},
        {"web page", "<html><body>It works!</body></html>", formatError},
        {"empty body", "", formatError},
    };
    // One decoder serves the whole table, so a rejected body must leave nothing behind that
    // changes the next result.
    XtreamDecoder decoder;
    for (const auto& [name, body, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomeOf([&] { decoder.account(body); }), expected);
    }
}

// Ids may arrive as text or as numbers: "1" and 2 both become text in the row id. The third
// element repeats id "1" and is dropped, so "News" keeps its name and the sort orders are 0 and 1.
TEST(XtreamDecoderTest, CategoriesKeepTheFirstOfEachId) {
    XtreamDecoder decoder;
    const auto rows = decoder.categories(
        R"([{"category_id":"1","category_name":"News"},{"category_id":2,"category_name":"Sport"},)"
        R"({"category_id":"1","category_name":"Duplicate"}])",
        "pl", Library::MOVIES);
    EXPECT_EQ(rows, (std::vector<CategoryRow>{{"pl:MOVIES:category:1", "pl", "News", Library::MOVIES, 0},
                                              {"pl:MOVIES:category:2", "pl", "Sport", Library::MOVIES, 1}}));
}

// One unusable element rejects the whole answer instead of being skipped, so a caller never gets a
// partial category list. An empty list is a valid answer.
TEST(XtreamDecoderTest, CategoryAnswersThatAreRejected) {
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"empty list", "[]", ok},
        {"answered as an object", R"({"1":{"category_id":"1","category_name":"News"}})", formatError},
        {"element is text", R"(["News"])", formatError},
        {"name missing", R"([{"category_id":"1"}])", incompleteText},
        {"id blank", R"([{"category_id":"  ","category_name":"News"}])", incompleteText},
        {"id null", R"([{"category_id":null,"category_name":"News"}])", incompleteText},
        {"cut short", R"([{"category_id":"1","category_name":"News"})", formatError},
        {"not JSON", "Access denied", formatError},
    };
    XtreamDecoder decoder;
    for (const auto& [name, body, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomeOf([&] { decoder.categories(body, "pl", Library::LIVE); }), expected);
    }
}

// Covers the channel rules in one answer: a repeated stream id, an unknown category, a missing
// category, and fields that have no meaning for live channels.
TEST(XtreamDecoderTest, LiveChannels) {
    const std::string body = R"([
        {"num":1,"name":"One","stream_id":10,"stream_icon":"http:\/\/img.example\/1.png","epg_channel_id":"one.de",
         "added":"1644767758","category_id":"1","container_extension":"mkv","year":"2020","rating":"7","tmdb":"5"},
        {"name":"One again","stream_id":"10","category_id":"1"},
        {"name":"Two","stream_id":11,"category_id":"99","added":"","last_modified":"1700000000",
         "stream_icon":"http://img.example/2.png?token=abc"},
        {"name":"Three","stream_id":12,"epg_channel_id":"  ","plot":"Live plot"}
    ])";
    XtreamDecoder decoder;
    TitleCounts counts;
    // Category "3" is passed with sort order 4 so that the position of the added Uncategorized row
    // can be told apart from a plain count of the categories.
    const auto snapshot =
        decoder.titles(body, "pl", Library::LIVE, categoryRows(Library::LIVE, {{"1", 0}, {"3", 4}}), &counts);

    ItemRow one;
    one.id = "pl:LIVE:10";
    one.playlistId = "pl";
    one.categoryId = "pl:LIVE:category:1";
    one.library = Library::LIVE;
    one.remoteId = "10";
    one.kind = ContentKind::LIVE;
    one.title = "One";
    one.artworkUrl = "http://img.example/1.png";
    // The answer says "mkv", but a live channel gets "ts" regardless.
    one.extension = "ts";
    one.sortOrder = 0;
    one.epgChannelId = "one.de";
    one.added = 1644767758;
    ASSERT_EQ(snapshot.items.size(), 3u);
    // Comparing the whole row also proves that the year, rating and tmdb values sent for this
    // channel are left unset, since they are not assigned in the expected row.
    EXPECT_EQ(snapshot.items[0], one);

    const ItemRow& two = snapshot.items[1];
    EXPECT_EQ(two.id, "pl:LIVE:11");
    EXPECT_EQ(two.categoryId, "pl:LIVE:category:uncategorized");
    // The sort order is the position in the answer, not among the kept rows. "One again" at
    // position 1 is dropped as a duplicate of id 10, so "Two" keeps 2 and "Three" keeps 3.
    EXPECT_EQ(two.sortOrder, 2);
    // An empty "added" counts as absent, so last_modified supplies the value.
    EXPECT_EQ(two.added, 1700000000);
    // The picture address with a token in its query is not kept.
    EXPECT_EQ(two.artworkUrl, std::nullopt);

    const ItemRow& three = snapshot.items[2];
    EXPECT_EQ(three.categoryId, "pl:LIVE:category:uncategorized");
    EXPECT_EQ(three.epgChannelId, std::nullopt);
    EXPECT_EQ(three.description, "Live plot");
    EXPECT_EQ(three.sortOrder, 3);

    auto expectedCategories = categoryRows(Library::LIVE, {{"1", 0}, {"3", 4}});
    // Uncategorized is appended after the highest known sort order, 4 + 1 = 5, and exists because
    // two channels needed it.
    expectedCategories.push_back({"pl:LIVE:category:uncategorized", "pl", "Uncategorized", Library::LIVE, 5});
    EXPECT_EQ(snapshot.categories, expectedCategories);
    // Answered counts the elements as sent, including the dropped duplicate, so it is 4 for 3
    // rows. Fallback counts the channels that ended up in Uncategorized.
    EXPECT_EQ(counts.answered, 4u);
    EXPECT_EQ(counts.fallback, 2u);
}

// Checks which source wins when several fields could supply the same value, and what is used when
// the preferred one is blank, zero or unreadable.
TEST(XtreamDecoderTest, MoviesDeriveTheirSortAndListFields) {
    const std::string body = R"json([
        {"name":"Vingadora (2026)","stream_id":541358,"rating":6.4,"rating_5based":3.2,"added":"1778940230",
         "category_id":"8","container_extension":"mp4","tmdb":" 603 ","genre":" Drama ","actors":"A, B",
         "director":"","plot":"Story"},
        {"name":"Old Film - 1999","stream_id":2,"category_id":"8","rating":"0","rating_5based":"4",
         "tmdb":"abc","tmdb_id":"77","cast":"C","actors":"D","year":"","releasedate":"2001-02-03"},
        {"name":"No Extension","stream_id":3,"category_id":8,"release_date":"1888","tmdb_id":77}
    ])json";
    XtreamDecoder decoder;
    const auto snapshot = decoder.titles(body, "pl", Library::MOVIES, categoryRows(Library::MOVIES, {{"8", 0}}));
    ASSERT_EQ(snapshot.items.size(), 3u);
    EXPECT_EQ(snapshot.categories.size(), 1u) << "no title needed Uncategorized";

    using Row = std::tuple<std::string, std::string, std::optional<int>, std::optional<double>,
                           std::optional<long long>, std::optional<std::string>, std::optional<std::string>,
                           std::optional<std::string>, std::string, std::string>;
    // Gathers the derived fields into one tuple, so each title is checked by a single comparison
    // against a row written in the same order.
    auto fieldsOf = [](const ItemRow& item) {
        return Row{item.id,    item.extension, item.year,     item.rating,    item.tmdbId,
                   item.genre, item.cast,      item.director, item.description, item.categoryId};
    };
    // The year comes from "(2026)" in the name, as no date field is sent. The rating of 6.4 is
    // taken as it is although rating_5based is present, " 603 " and " Drama " are trimmed, and the
    // empty director becomes no value.
    EXPECT_EQ(fieldsOf(snapshot.items[0]), (Row{"pl:MOVIE:541358", "mp4", 2026, 6.4, 603, "Drama", "A, B",
                                                std::nullopt, "Story", "pl:MOVIES:category:8"}));
    // A rating of "0" counts as missing, so rating_5based is doubled: 4 * 2 = 8.0. The release
    // date gives 2001 and beats the 1999 in the name, and cast beats actors. A present but
    // unreadable tmdb gives no id; the "77" in tmdb_id is not tried.
    EXPECT_EQ(fieldsOf(snapshot.items[1]), (Row{"pl:MOVIE:2", "mp4", 2001, 8.0, std::nullopt, std::nullopt, "C",
                                                std::nullopt, "", "pl:MOVIES:category:8"}));
    // Here tmdb is absent, so tmdb_id is used. The release date "1888" yields no year, the numeric
    // category 8 still matches the category with text id "8", and the extension defaults to "mp4".
    EXPECT_EQ(fieldsOf(snapshot.items[2]), (Row{"pl:MOVIE:3", "mp4", std::nullopt, std::nullopt, 77,
                                                std::nullopt, std::nullopt, std::nullopt, "", "pl:MOVIES:category:8"}));
    EXPECT_EQ(snapshot.items[0].kind, ContentKind::MOVIE);
    EXPECT_EQ(snapshot.items[0].epgChannelId, std::nullopt);
}

// A series takes its id from series_id even when stream_id is also sent, and its picture from
// cover rather than stream_icon. The rating is already out of ten and is not replaced by
// rating_5based, and the year is cut from releaseDate.
TEST(XtreamDecoderTest, SeriesUseSeriesIdAndCover) {
    XtreamDecoder decoder;
    const auto snapshot = decoder.titles(
        R"([{"name":"Show","series_id":9641,"stream_id":1,"cover":"https://img.example/c.jpg",
             "stream_icon":"https://img.example/s.jpg","category_id":"1842","last_modified":"1779060326",
             "rating":"8","rating_5based":4,"releaseDate":"2026-05-15","director":"Albert"}])",
        "pl", Library::SERIES, categoryRows(Library::SERIES, {{"1842", 0}}));
    ASSERT_EQ(snapshot.items.size(), 1u);
    const ItemRow& show = snapshot.items[0];
    EXPECT_EQ(show.id, "pl:SERIES:9641");
    EXPECT_EQ(show.remoteId, "9641");
    EXPECT_EQ(show.kind, ContentKind::SERIES);
    EXPECT_EQ(show.library, Library::SERIES);
    EXPECT_EQ(show.artworkUrl, "https://img.example/c.jpg");
    EXPECT_EQ(show.extension, "mp4");
    EXPECT_EQ(show.added, 1779060326);
    EXPECT_EQ(show.rating, 8.0);
    EXPECT_EQ(show.year, 2026);
    EXPECT_EQ(show.director, "Albert");
}

// Elements are checked before duplicates are dropped: the second {"stream_id":1} has no name and
// rejects the answer, although a complete title with that id came first. Text after a complete
// array is a format error too.
TEST(XtreamDecoderTest, TitleAnswersThatAreRejected) {
    const std::vector<std::tuple<const char*, Library, std::string, std::string>> cases = {
        {"name missing", Library::LIVE, R"([{"stream_id":1}])", incompleteText},
        {"stream id missing", Library::MOVIES, R"([{"name":"A"}])", incompleteText},
        {"series without series id", Library::SERIES, R"([{"name":"A","stream_id":1}])", incompleteText},
        {"missing name in a later duplicate", Library::LIVE, R"([{"stream_id":1,"name":"A"},{"stream_id":1}])",
         incompleteText},
        {"answered as an object", Library::LIVE, R"({"1":{"stream_id":1,"name":"A"}})", formatError},
        {"element is a list", Library::LIVE, R"([[1,"A"]])", formatError},
        {"element is a number", Library::LIVE, "[1]", formatError},
        {"cut short", Library::LIVE, R"([{"stream_id":1,"name":"A"},{"stream_id":2,"na)", formatError},
        {"trailing text", Library::LIVE, R"([{"stream_id":1,"name":"A"}] <!-- cached -->)", formatError},
        {"empty list", Library::LIVE, "[]", ok},
    };
    XtreamDecoder decoder;
    for (const auto& [name, library, body, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomeOf([&] { decoder.titles(body, "pl", library, std::vector<CategoryRow>{}); }), expected);
    }
}

TEST(XtreamDecoderTest, SeriesDetailsNumberTheirEpisodes) {
    XtreamDecoder decoder;
    const ItemRow show = storedItem(ContentKind::SERIES, "77");
    const auto details =
        decoder.details(readFile(fs::path(ZUNO_FIXTURES_DIR) / "providers" / "xtream_series_info.json"), show);
    EXPECT_EQ(details.description, "A town.");
    EXPECT_EQ(details.tmdbId, 1399);
    // A fatal check, because the loop below dereferences the optional.
    ASSERT_TRUE(details.episodes.has_value());

    using Row = std::tuple<std::string, std::string, long long, std::string, std::optional<std::string>, std::string,
                           std::string>;
    std::vector<Row> rows;
    for (const ItemRow& episode : *details.episodes) {
        // The answer is about one series, so the link to the parent and the category have to be
        // copied from the stored row passed in.
        EXPECT_EQ(episode.parentId, show.id);
        EXPECT_EQ(episode.categoryId, show.categoryId);
        EXPECT_EQ(episode.kind, ContentKind::EPISODE);
        EXPECT_EQ(episode.library, Library::SERIES);
        rows.emplace_back(episode.id, episode.subtitle, episode.sortOrder, episode.description, episode.artworkUrl,
                          episode.extension, episode.title);
    }
    // The sort order is season * 10000 + episode: season 2, episode 5 gives 20005. The season
    // named "Specials" has no number and counts as 0. The rows are not sorted by that value, as
    // 20005 comes before 10001 and 0.
    EXPECT_EQ(rows, (std::vector<Row>{
                        {"pl:EPISODE:501", "Season 2 \u00B7 Episode 5", 20005, "The fifth.", "https://img.example/e5.jpg",
                         "mkv", "Five"},
                        {"pl:EPISODE:502", "Season 1 \u00B7 Episode 1", 10001, "", std::nullopt, "mp4", "One"},
                        {"pl:EPISODE:503", "Season Specials \u00B7 Episode 0", 0, "", std::nullopt, "mp4", "Extra"},
                    }));
}

// The description falls back from plot to description to the stored text, with blanks skipped. For
// the id, tmdb_id is read first and tmdb is tried when it is unreadable, but a readable "0" means
// no id and stops there. This is the reverse of the title lists, where tmdb comes first. A live
// channel succeeds without its body being parsed.
TEST(XtreamDecoderTest, DetailAnswers) {
    struct Case {
        const char* name;
        ContentKind kind;
        std::string body;
        std::string outcome;
        std::string description;
        std::optional<long long> tmdbId;
    };
    const std::vector<Case> cases = {
        {"movie plot and tmdb_id", ContentKind::MOVIE, R"({"info":{"plot":"P","tmdb_id":"603"},"movie_data":{}})", ok,
         "P", 603},
        {"description when no plot", ContentKind::MOVIE, R"({"info":{"plot":" ","description":"D","tmdb_id":603}})",
         ok, "D", 603},
        {"stored description", ContentKind::MOVIE, R"({"info":{"name":"x"}})", ok, "Stored description",
         std::nullopt},
        {"tmdb when tmdb_id unreadable", ContentKind::MOVIE, R"({"info":{"tmdb_id":"x","tmdb":"55"}})", ok,
         "Stored description", 55},
        {"tmdb_id zero", ContentKind::MOVIE, R"({"info":{"tmdb_id":"0","tmdb":"55"}})", ok, "Stored description",
         std::nullopt},
        {"info as empty list", ContentKind::MOVIE, R"({"info":[],"movie_data":[]})", noDetailsText, "", std::nullopt},
        {"info missing", ContentKind::SERIES, R"({"episodes":{}})", noDetailsText, "", std::nullopt},
        {"not an object", ContentKind::MOVIE, R"([{"info":{}}])", formatError, "", std::nullopt},
        {"no episodes", ContentKind::SERIES, R"({"info":{}})", noEpisodesText, "", std::nullopt},
        {"null episodes", ContentKind::SERIES, R"({"info":{},"episodes":null})", noEpisodesText, "", std::nullopt},
        {"episodes as a list", ContentKind::SERIES, R"({"info":{},"episodes":[[{"id":"1","title":"A"}]]})",
         formatError, "", std::nullopt},
        {"season not a list", ContentKind::SERIES, R"({"info":{},"episodes":{"1":{"id":"1","title":"A"}}})",
         formatError, "", std::nullopt},
        {"episode not an object", ContentKind::SERIES, R"({"info":{},"episodes":{"1":[5]}})", formatError, "",
         std::nullopt},
        {"episode title missing", ContentKind::SERIES, R"({"info":{},"episodes":{"1":[{"id":"1"}]}})", incompleteText,
         "", std::nullopt},
        {"no seasons", ContentKind::SERIES, R"({"info":{"plot":"S"},"episodes":{}})", ok, "S", std::nullopt},
        {"live channel: nothing to read", ContentKind::LIVE, "not even JSON", ok, "Stored description", std::nullopt},
    };
    XtreamDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DetailSnapshot details;
        EXPECT_EQ(outcomeOf([&] { details = decoder.details(c.body, storedItem(c.kind, "7")); }), c.outcome);
        // After an error the assignment never happened and details still holds its defaults, so
        // there is nothing to compare.
        if (c.outcome != ok) continue;
        EXPECT_EQ(details.description, c.description);
        EXPECT_EQ(details.tmdbId, c.tmdbId);
        // For a series the optional is set even when the answer has no seasons; for movies and
        // channels it stays empty. That lets a caller tell "no episodes" from "not a series".
        EXPECT_EQ(details.episodes.has_value(), c.kind == ContentKind::SERIES);
    }
}

// Every decoder entry point on one body; each must end in rows or one of the expected errors.
void decodeEverything(XtreamDecoder& decoder, std::string_view body) {
    // The returned texts are ignored on purpose. The check lies in outcomeOf, which lets any other
    // exception type escape and so fails the test.
    outcomeOf([&] { decoder.account(body); });
    outcomeOf([&] { decoder.categories(body, "pl", Library::LIVE); });
    for (Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
        outcomeOf([&] { decoder.titles(body, "pl", library, std::vector<CategoryRow>{}); });
    }
    outcomeOf([&] { decoder.details(body, storedItem(ContentKind::SERIES, "1")); });
    outcomeOf([&] { decoder.details(body, storedItem(ContentKind::MOVIE, "1")); });
}

TEST(XtreamDecoderTest, BadInputNeverCrashes) {
    XtreamDecoder decoder;
    const std::string streams = readFile(fs::path(ZUNO_FIXTURES_DIR) / "providers" / "xtream_vod_streams.json");
    const std::string series = readFile(fs::path(ZUNO_FIXTURES_DIR) / "providers" / "xtream_series_info.json");
    // The fixed seed gives the same sequence of bodies on each run, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string body;
        // The rounds go in fours: 0 is up to 299 random bytes, 1 and 3 are the movie list, 2 is
        // the series details. The last three get four random bytes overwritten, which keeps most
        // of the JSON intact and reaches deeper into the decoder than pure noise.
        if (round % 4 == 0) {
            body.resize(random() % 300);
            for (char& c : body) c = static_cast<char>(random());
        } else {
            body = round % 2 ? streams : series;
            for (int hits = 0; hits < 4; ++hits) body[random() % body.size()] = static_cast<char>(random());
            // Round 3 of each four is also cut at a random point, as if the connection had ended
            // early. The modulo needs a body that is not empty, so the fixtures must have content.
            if (round % 4 == 3) body.resize(random() % body.size());
        }
        decodeEverything(decoder, body);
    }
    decodeEverything(decoder, "");
    decodeEverything(decoder, "[{}]");
    decodeEverything(decoder, R"({"info":[],"episodes":[],"user_info":[]})");
    // 5000 nested arrays are well-formed JSON, so this is about depth: the decoder must not
    // exhaust the stack.
    decodeEverything(decoder, std::string(5000, '[') + std::string(5000, ']'));

    // One 10 MB line: a title whose name alone is 10 MB.
    const std::string longLine = R"([{"stream_id":1,"name":")" + std::string(10 << 20, 'x') + R"("}])";
    // 10 << 20 is 10,485,760 bytes, and the title must come back at its full length. Passing
    // nullopt means that no category list is known, unlike the empty list used elsewhere.
    EXPECT_EQ(decoder.titles(longLine, "pl", Library::LIVE, std::nullopt).items.at(0).title.size(), 10u << 20);
}

TEST(XtreamDecoderTest, InvalidUtf8IsRepairedNotRejected) {
    XtreamDecoder decoder;
    // This is an ordinary literal because a raw one would not turn \xE9 into a byte. E9 starts a
    // UTF-8 sequence that the following space breaks off, and FF cannot occur in UTF-8 at all.
    const auto snapshot = decoder.titles("[{\"stream_id\":1,\"name\":\"Caf\xE9 \xFF\"}]", "pl", Library::LIVE,
                                         std::vector<CategoryRow>{});
    ASSERT_EQ(snapshot.items.size(), 1u);
    // EF BF BD is U+FFFD, the replacement character; each bad byte becomes one of them and the
    // space between survives.
    EXPECT_EQ(snapshot.items[0].title, "Caf\xEF\xBF\xBD \xEF\xBF\xBD");
}

// A number too large for 64 bits is valid JSON, so it counts as an unreadable value of that one
// field. The title stays and so do the others in the answer.
TEST(XtreamDecoderTest, IntegersBeyond64BitsDoNotRejectTheAnswer) {
    XtreamDecoder decoder;
    const auto snapshot = decoder.titles(
        R"([{"stream_id":1,"name":"A","tmdb":123456789012345678901234,"added":-99999999999999999999},
            {"stream_id":2,"name":"B","tmdb":"603"}])",
        "pl", Library::MOVIES, std::vector<CategoryRow>{});
    ASSERT_EQ(snapshot.items.size(), 2u);
    EXPECT_EQ(snapshot.items[0].tmdbId, std::nullopt);
    EXPECT_EQ(snapshot.items[0].added, std::nullopt);
    EXPECT_EQ(snapshot.items[1].tmdbId, 603);

    ItemRow movie;
    movie.kind = ContentKind::MOVIE;
    const auto details =
        decoder.details(R"({"info":{"tmdb_id":123456789012345678901234,"tmdb":"55","plot":"P"}})", movie);
    // The oversized tmdb_id is treated like unreadable text, so tmdb supplies 55.
    EXPECT_EQ(details.tmdbId, 55);
    EXPECT_EQ(details.description, "P");
}

// The real answers of testdata/xtream: well-formed ones must decode.
TEST(XtreamDecoderTest, DecodesRealProviderAnswers) {
    const fs::path root = fs::path(ZUNO_TESTDATA_DIR) / "xtream";
    // Has to come before the directory iterator, which throws when the folder does not exist.
    ZUNO_SKIP_WITHOUT_TEST_DATA(root);
    XtreamDecoder decoder;
    int decoded = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string file = entry.path().filename().string();
        const std::string body = readFile(entry.path());
        SCOPED_TRACE(entry.path().string());
        // rfind from position 0 can match only at the start, so this tests for a prefix without
        // searching the rest of the name.
        auto has = [&](std::string_view prefix) { return file.rfind(prefix, 0) == 0; };
        for (Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
            const LibraryInfo& info = LibraryInfo::of(library);
            // The added dot makes the prefix end where the action name ends, so a file of a longer
            // action name is not taken for this one.
            if (has(std::string(info.categoriesAction) + ".")) {
                EXPECT_FALSE(decoder.categories(body, "pl", library).empty());
                ++decoded;
            } else if (has(std::string(info.titlesAction) + ".")) {
                // A pasted single title is decoded as a list of one.
                const bool single = file.find(".item.") != std::string::npos;
                const fs::path categoriesFile = entry.path().parent_path() / (std::string(info.categoriesAction) + ".json");
                std::optional<std::vector<CategoryRow>> categories;
                // Titles are decoded with the category list from the same folder if there is one,
                // so both come from the same provider; otherwise the list stays unknown.
                if (fs::exists(categoriesFile)) categories = decoder.categories(readFile(categoriesFile), "pl", library);
                const auto snapshot = decoder.titles(single ? "[" + body + "]" : body, "pl", library, categories);
                EXPECT_FALSE(snapshot.items.empty());
                for (const ItemRow& item : snapshot.items) {
                    EXPECT_FALSE(item.title.empty());
                    EXPECT_EQ(item.kind, info.kind);
                }
                ++decoded;
            }
        }
        if (has("get_series_info.")) {
            const auto details = decoder.details(body, storedItem(ContentKind::SERIES, "1"));
            ASSERT_TRUE(details.episodes.has_value());
            EXPECT_FALSE(details.episodes->empty());
            ++decoded;
        } else if (has("get_vod_info.")) {
            // Expects the same id from each movie details answer in the folder, so a new capture
            // with another id would fail here.
            EXPECT_EQ(decoder.details(body, storedItem(ContentKind::MOVIE, "1")).tmdbId, 123456);
            ++decoded;
        } else if (has("player_api.auth.")) {
            EXPECT_NO_THROW(decoder.account(body));
            ++decoded;
        }
    }
    // Files that match no prefix are passed over silently. This lower bound keeps the test from
    // succeeding after a rename or a moved folder left almost nothing to decode.
    EXPECT_GE(decoded, 15);
}

TEST(XtreamDecoderTest, RealAnswerDetails) {
    const fs::path root = fs::path(ZUNO_TESTDATA_DIR) / "xtream";
    ZUNO_SKIP_WITHOUT_TEST_DATA(root);
    XtreamDecoder decoder;
    const auto live = decoder.titles(readFile(root / "alessioCastro-iptv-webapp" / "get_live_streams.json"), "pl",
                                     Library::LIVE, std::nullopt);
    // Fatal, because the lines below index the first two items directly.
    ASSERT_GE(live.items.size(), 2u);
    EXPECT_EQ(live.items[0].added, std::nullopt) << R"("added":"" reads as none)";
    EXPECT_EQ(live.items[0].epgChannelId, "Globodf.br");
    EXPECT_EQ(live.items[1].added, 1644767758);
    EXPECT_EQ(live.items[0].artworkUrl, "http://stolm.live/lives/CANAIS%20ABERTOS/GLOBO%202021.png");

    // The capture holds one bare object, and the brackets turn it into the list that titles()
    // requires.
    const auto pasted =
        decoder.titles("[" + readFile(root / "misc-captures" / "get_vod_streams.item.m3u-editor-issue-386.json") + "]",
                       "pl", Library::MOVIES, std::nullopt);
    ASSERT_EQ(pasted.items.size(), 1u);
    EXPECT_EQ(pasted.items[0].tmdbId, 1234567);
    EXPECT_EQ(pasted.items[0].rating, 5.0);
    EXPECT_EQ(pasted.items[0].extension, "mkv");
    EXPECT_EQ(pasted.items[0].artworkUrl, std::nullopt) << "a relative picture path is not a URL";
}

// The client against a loopback provider, through the real transport and gate. The fake clock
// lets the gate's 2-second spacing pass at once.
class HttpXtreamClientTest : public ::testing::Test {
protected:
    // Runs the task to its end and returns ok or the ProviderException text. A JsonFormatError is
    // not caught here, so one that the client failed to translate would fail the test.
    template <typename T>
    std::string failureOf(Task<T> task) {
        try {
            runUntilComplete(std::move(task));
        } catch (const ProviderException& error) {
            // Kept so that a test can check the flags and status code afterwards. A later success
            // does not reset it, so read it right after a call that failed.
            lastFailure = error;
            return error.what();
        }
        return ok;
    }
    std::vector<std::string> actions() {
        std::vector<std::string> seen;
        for (const auto& request : provider.server().requests()) seen.push_back(request.param("action"));
        return seen;
    }
    fs::path fixture(const char* name) const { return fs::path(ZUNO_FIXTURES_DIR) / "providers" / name; }

    // A second loopback address, so that a redirect to it counts as leaving the first server.
    test::FakeProvider other{"127.0.0.2"};
    test::FakeProvider provider;
    // Members are constructed in the order they are declared, and later ones use earlier ones: the
    // gate takes the store and the clock, the client takes the gate and the transport, and base
    // reads the provider's address. Keep that order when adding members.
    FakeClock clock;
    KeyValueProviderThrottleStore store{nullptr};
    ProviderRequestGate gate{store, clock};
    IoTransport transport;
    HttpXtreamClient client{gate, transport.asCall()};
    // Starts from an address ending in /get.php, as users may paste it; ValidatesAccounts then
    // shows the request going to /player_api.php.
    std::string base = XtreamUrls::normalize(provider.baseUrl() + "/get.php", true);
    // The space and the characters & = / ? have a meaning in URLs. Unless they are escaped, the
    // password would be split or cut and would not compare equal on the server side.
    Credentials login{"john doe", "p&ss=1/?"};
    std::optional<ProviderException> lastFailure;

    // Makes the fake provider accept exactly the login the tests send.
    void SetUp() override { provider.setCredentials(login.username, login.password); }
};

TEST_F(HttpXtreamClientTest, ValidatesAccounts) {
    EXPECT_EQ(failureOf(client.validate(base, login)), ok);
    const auto request = provider.server().requests().back();
    EXPECT_EQ(request.path, "/player_api.php");
    EXPECT_EQ(request.param("username"), login.username);
    EXPECT_EQ(request.param("password"), login.password);

    EXPECT_EQ(failureOf(client.validate(base, {"john doe", "wrong"})), inactiveText);
    // The login is right again here, so the result depends on the replaced account answer alone,
    // which lacks user_info.
    provider.setAccount(R"({"server_info":{}})");
    EXPECT_EQ(failureOf(client.validate(base, login)), notXtreamText);
}

TEST_F(HttpXtreamClientTest, FetchesALibraryAndDetails) {
    provider.setActionFile("get_vod_categories", fixture("xtream_vod_categories.json"));
    provider.setActionFile("get_vod_streams", fixture("xtream_vod_streams.json"));
    const auto snapshot = runUntilComplete(client.library("pl", base, login, Library::MOVIES));
    // Categories are fetched before titles because decoding the titles needs the category rows,
    // and a library load makes no further requests.
    EXPECT_EQ(actions(), (std::vector<std::string>{"get_vod_categories", "get_vod_streams"}));

    std::vector<std::string> categories;
    for (const auto& category : snapshot.categories) categories.push_back(category.name + "@" + std::to_string(category.sortOrder));
    // Uncategorized follows the highest provider category, 1 + 1 = 2, and takes the titles 7 and 8
    // checked below.
    EXPECT_EQ(categories, (std::vector<std::string>{"Lançamento@0", "Ação@1", "Uncategorized@2"}));
    std::vector<std::string> items;
    for (const auto& item : snapshot.items) items.push_back(item.remoteId.str() + " " + item.categoryId.str());
    EXPECT_EQ(items, (std::vector<std::string>{"541358 pl:MOVIES:category:8", "541357 pl:MOVIES:category:2",
                                               "7 pl:MOVIES:category:uncategorized",
                                               "8 pl:MOVIES:category:uncategorized"}));
    EXPECT_EQ(snapshot.items[1].title, "Война и мир - 1966");
    EXPECT_EQ(snapshot.items[1].year, 1966);
    EXPECT_EQ(snapshot.items[1].artworkUrl, std::nullopt);

    // Empties the record, so the last request seen below can only be one made for details.
    provider.server().clearRequests();
    provider.setActionFile("get_series_info", fixture("xtream_series_info.json"));
    const auto details = runUntilComplete(client.details(base, login, storedItem(ContentKind::SERIES, "77")));
    // value() throws if the episodes are missing, which fails the test instead of reading an empty
    // optional.
    EXPECT_EQ(details.episodes.value().size(), 3u);
    EXPECT_EQ(provider.server().requests().back().param("series_id"), "77");

    provider.setAction("get_vod_info", R"({"info":{"plot":"Movie plot"}})");
    EXPECT_EQ(runUntilComplete(client.details(base, login, storedItem(ContentKind::MOVIE, "541358"))).description,
              "Movie plot");
    // The same call sends the remote id as series_id for a series and as vod_id for a movie; the
    // kind of the stored item decides.
    EXPECT_EQ(provider.server().requests().back().param("vod_id"), "541358");
}

TEST_F(HttpXtreamClientTest, FailuresReachTheCallerAsProviderExceptions) {
    provider.failAction("get_live_categories", test::Fault::unauthorized());
    EXPECT_EQ(failureOf(client.library("pl", base, login, Library::LIVE)), "The provider rejected your credentials.");
    // A 401 concerns the login and not one list, so unlike the decoding errors below it is marked
    // as provider-wide.
    EXPECT_TRUE(lastFailure->providerWide());
    EXPECT_EQ(lastFailure->statusCode(), 401);
    provider.clearFaults();

    provider.setAction("get_series_categories", "<html><body>Service Unavailable</body></html>");
    // The decoder raises a JsonFormatError for the web page, and the client turns it into this
    // text. It is not retryable, and one odd answer does not count against the provider as a
    // whole.
    EXPECT_EQ(failureOf(client.library("pl", base, login, Library::SERIES)), unsupportedText);
    EXPECT_FALSE(lastFailure->retryable() || lastFailure->providerWide());

    provider.setAction("get_vod_categories", R"({"8":{"category_id":"8","category_name":"A"}})");
    EXPECT_EQ(failureOf(client.library("pl", base, login, Library::MOVIES)), unsupportedText);
    // The categories request being the last one shows that the load stopped there.
    EXPECT_EQ(actions().back(), "get_vod_categories") << "no titles request after a rejected category list";

    // An empty category list is accepted, so the load goes on to the titles. The channel without a
    // name is then rejected, and the decoder's own message reaches the caller unchanged.
    provider.setAction("get_live_categories", "[]");
    provider.setAction("get_live_streams", R"([{"stream_id":1}])");
    EXPECT_EQ(failureOf(client.library("pl", base, login, Library::LIVE)), incompleteText);

    provider.failNext(test::Fault::redirectTo(other.baseUrl()));
    // The client reports the redirect to the other address instead of following it, since
    // following would send the login in the request to a different server.
    EXPECT_EQ(failureOf(client.validate(base, login)),
              "Enter the provider's final API server URL to avoid a cross-server redirect.");
}

}  // namespace
}  // namespace zuno
