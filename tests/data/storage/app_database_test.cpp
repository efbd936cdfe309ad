#include "data/storage/app_database.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/records/error_text.h"
#include "data/storage/temp_database.h"

namespace zuno {
namespace {

// Gives runUntilComplete a task that stays unfinished for a few milliseconds, so that work already
// queued on the loop gets its turn before the call returns.
Task<void> pause(long long ms) { co_await sleepFor(ms); }

// Lets pending change deliveries run.
void runPendingEvents() { runUntilComplete(pause(5)); }

// GoogleTest builds a new fixture object for each TEST_F, so no rows carry over between tests and
// the expected counts can be absolute.
class AppDatabaseTest : public ::testing::Test {
protected:
    // The name is joined into the SQL because a bound parameter can stand for a value but not for
    // a table.
    long long count(const std::string& table) {
        // Table names come from the tests themselves.
        auto statement = database->connection().prepare("SELECT count(*) FROM " + table);
        // An aggregate without GROUP BY yields one row even for an empty table, so the result of
        // step needs no check here, but the step must come before the column is read.
        statement.step();
        return statement.integer(0);
    }

    // The directory has to stay declared before the database. Members are built in this order and
    // destroyed in reverse, so the path exists when the file is opened and the database is closed
    // before its directory goes away.
    TempDirectory directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open(directory.file("zuno.db"));
};

// The text values all differ from one another, and so do the numbers, so a mapper that swaps two
// columns fails the equality check. The quotes and the semicolon in the description would break a
// statement that had the text pasted into it.
ItemRow fullItem() {
    return ItemRow{
        .id = "p1:MOVIE:7",
        .playlistId = "p1",
        .categoryId = "p1:MOVIES:2",
        .library = Library::MOVIES,
        .remoteId = "7",
        .kind = ContentKind::MOVIE,
        .title = "Film",
        .subtitle = "2001",
        .description = "It's a \"film\"; DROP TABLE items; --",
        .artworkUrl = "http://img/7.jpg",
        .extension = "mkv",
        .parentId = "none",
        .sortOrder = 12,
        .detailSync = 1700000000000,
        .epgChannelId = "film.tv",
        .added = 1600000000000,
        .year = 2001,
        .rating = 7.5,
        .tmdbId = 603,
        .genre = "Drama",
        .cast = "A, B",
        .director = "C",
    };
}

TEST_F(AppDatabaseTest, ItemsRoundTripEveryColumn) {
    auto full = fullItem();
    ItemRow sparse{.id = "p1:LIVE:1", .playlistId = "p1", .categoryId = "c", .library = Library::LIVE,
                   .remoteId = "1", .kind = ContentKind::LIVE, .title = "News", .extension = "ts", .sortOrder = 1};
    database->putItem(full);
    database->putItem(sparse);
    EXPECT_EQ(database->item(full.id.str()), full);
    EXPECT_EQ(database->item(sparse.id.str()), sparse);
    EXPECT_EQ(database->item("p1:MOVIE:404"), std::nullopt);

    // Insert or replace: the second write of an id wins.
    auto renamed = full;
    renamed.title = "Film (Director's Cut)";
    renamed.rating = std::nullopt;
    database->putItem(renamed);
    EXPECT_EQ(database->item(full.id.str()), renamed);
    EXPECT_EQ(count("items"), 2);
}

TEST_F(AppDatabaseTest, ItemMapperReadsStoredTextsTolerantly) {
    // Raw SQL is needed because putItem takes enum values and could not store these lower-case
    // texts.
    database->connection().execute(
        "INSERT INTO items (id, playlistId, categoryId, library, remoteId, kind, title, subtitle, description, "
        "extension, sortOrder, rating) VALUES ('x', 'p', 'c', 'movies', 'r', 'episode', 't', '', '', 'mp4', 3, 8)");
    auto row = database->item("x");
    ASSERT_TRUE(row);
    // 'movies' does not match Library::MOVIES, so the match depends on case, and a text that is
    // not recognised falls back to LIVE. In the same way the kind 'episode' reads as MOVIE instead
    // of raising an error.
    EXPECT_EQ(row->library, Library::LIVE);
    EXPECT_EQ(row->kind, ContentKind::MOVIE);
    ASSERT_TRUE(row->rating);
    EXPECT_DOUBLE_EQ(*row->rating, 8.0);
}

// xtream is stored as NULL and the two m3u types as texts, so a row without a type reads as
// xtream.
TEST_F(AppDatabaseTest, PlaylistTypesAreStoredAsTheirTexts) {
    struct Case {
        const char* name;
        PlaylistType type;
        std::optional<std::string> stored;
    };
    const std::vector<Case> cases = {
        {"xtream", PlaylistType::xtream, std::nullopt},
        {"m3u address", PlaylistType::m3uUrl, "m3u-url"},
        {"m3u file", PlaylistType::m3uFile, "m3u-file"},
    };
    for (const auto& c : cases) {
        PlaylistRow row{.id = c.name, .name = "List", .baseUrl = "http://h", .credentials = "sealed",
                        .lastSync = std::nullopt, .syncing = true, .error = "Timed out", .type = c.type};
        database->putPlaylist(row);
        EXPECT_EQ(database->playlist(c.name), row) << c.name;
        // Reading the columns directly pins the stored form. The round trip above would also pass
        // if writer and reader agreed on a wrong text.
        auto stored = database->connection().prepare("SELECT type, syncing FROM playlists WHERE id = ?1");
        stored.bind(1, c.name);
        ASSERT_TRUE(stored.step());
        EXPECT_EQ(stored.optionalText(0), c.stored) << c.name;
        EXPECT_EQ(stored.integer(1), 1) << c.name;
    }
    // 'm3u' is none of the stored texts, so it falls back to xtream, and the syncing column left
    // out here has to read as false.
    database->connection().execute(
        "INSERT INTO playlists (id, name, baseUrl, credentials, type) VALUES ('odd', 'n', 'b', 'c', 'm3u')");
    auto odd = database->playlist("odd");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->type, PlaylistType::xtream);
    EXPECT_FALSE(odd->syncing);
    // Three rows from the cases plus the odd one.
    EXPECT_EQ(database->allPlaylists().size(), 4u);
    EXPECT_EQ(database->playlist("missing"), std::nullopt);
}

// A failure (of a catalog's or a guide's refresh, or of a download) keeps its key and numbers, so it shows in whatever
// language is chosen later; a text stored before keys were kept, or a key that does not read
// back, stays plain text.
TEST_F(AppDatabaseTest, AStoredErrorKeepsItsKeyAndNumbers) {
    struct Case {
        const char* name;
        UserMessage stored;
        std::optional<std::string> rawKey;  // written directly, bypassing putPlaylist
        UserMessage read;
    };
    const UserMessage limited(errorText::requestLimitKey, {429, 121}, errorText::requestLimit(429, 121));
    const std::vector<Case> cases = {
        {"keyed", UserMessage(errorText::connect), std::nullopt, UserMessage(errorText::connect)},
        {"numbers", limited, std::nullopt, limited},
        {"plain", UserMessage("Timed out"), std::nullopt, UserMessage("Timed out")},
        {"old file", UserMessage(""), std::nullopt, UserMessage("")},
        {"bad key", UserMessage("Refused"), "errProviderHttp 5x3", UserMessage("Refused")},
    };
    for (const auto& c : cases) {
        PlaylistRow row{.id = c.name, .name = "List", .baseUrl = "http://h", .credentials = "sealed",
                        .error = c.stored};
        database->putPlaylist(row);
        if (c.rawKey) {
            auto write = database->connection().prepare("UPDATE playlists SET errorKey = ?2 WHERE id = ?1");
            write.bind(1, c.name).bind(2, *c.rawKey).run();
        }
        const auto read = database->playlist(c.name);
        ASSERT_TRUE(read && read->error) << c.name;
        EXPECT_EQ(*read->error, c.read) << c.name;

        // A download's failure is kept the same way in its own table.
        database->connection()
            .prepare("INSERT INTO downloads (id, playlistId, kind, remoteId, title, subtitle, description, extension, "
                     "state, position, bytesDownloaded, totalBytes, createdAt, error, errorKey) "
                     "VALUES (?1, 'p1', 'MOVIE', 'r', 't', '', '', 'mp4', 'FAILED', 1, 0, 0, 1, ?2, ?3)")
            .bind(1, c.name)
            .bind(2, c.stored.text)
            .bind(3, c.rawKey ? c.rawKey : storedKey(c.stored))
            .run();
        auto download = database->connection().prepare("SELECT error, errorKey FROM downloads WHERE id = ?1");
        download.bind(1, c.name);
        ASSERT_TRUE(download.step()) << c.name;
        EXPECT_EQ(AppDatabase::storedError(download), c.read) << c.name << " (download)";
    }
    const GuideStatus guide{.playlistId = "keyed", .error = UserMessage(errorText::guideFallback)};
    database->putGuideStatus(guide);
    EXPECT_EQ(database->guideStatus("keyed"), guide);
}

TEST_F(AppDatabaseTest, CategoriesProgressFavoritesAndGuideStatusRoundTrip) {
    CategoryRow category{.id = "p1:SERIES:3", .playlistId = "p1", .name = "Kids", .library = Library::SERIES,
                         .sortOrder = 9};
    database->putCategory(category);
    // The mapper works on the statement's current row, so the step has to succeed before
    // categoryRow is called.
    auto categories = database->connection().prepare("SELECT * FROM categories");
    ASSERT_TRUE(categories.step());
    EXPECT_EQ(AppDatabase::categoryRow(categories), category);

    PlaybackProgress progress{.profileId = "me", .playlistId = "p1", .contentId = "p1:EPISODE:4",
                              .kind = ContentKind::EPISODE, .positionMs = 61000, .durationMs = 0, .updatedAt = 5};
    database->putProgress(progress);
    EXPECT_EQ(database->progress("me", "p1", "p1:EPISODE:4", ContentKind::EPISODE), progress);
    // The kind is part of the key: the same profile, playlist and content under another kind finds
    // nothing.
    EXPECT_EQ(database->progress("me", "p1", "p1:EPISODE:4", ContentKind::MOVIE), std::nullopt);
    progress.positionMs = 90000;
    database->putProgress(progress);
    EXPECT_EQ(database->progress("me", "p1", "p1:EPISODE:4", ContentKind::EPISODE), progress);
    EXPECT_EQ(count("progress"), 1);

    FavoriteRow first{.profileId = "me", .playlistId = "p1", .contentId = "p1:LIVE:1", .kind = ContentKind::LIVE,
                      .createdAt = 10};
    FavoriteRow second{.profileId = "you", .playlistId = "p1", .contentId = "p1:LIVE:1", .kind = ContentKind::LIVE,
                       .createdAt = 11};
    database->putFavorite(first);
    database->putFavorite(second);
    // Writing the same favorite again must not add a row, while the same content under another
    // profile is a separate favorite: three writes, two rows.
    database->putFavorite(first);
    auto favorites = database->allFavorites();
    ASSERT_EQ(favorites.size(), 2u);
    // allFavorites is not held to an order here, so each row is picked by its profile.
    EXPECT_EQ(favorites[0].profileId == "me" ? favorites[0] : favorites[1], first);
    EXPECT_EQ(favorites[0].profileId == "me" ? favorites[1] : favorites[0], second);

    GuideStatus status{.playlistId = "p1", .lastSync = std::nullopt, .attemptedAt = 20, .syncing = true,
                       .error = "Guide unavailable"};
    database->putGuideStatus(status);
    EXPECT_EQ(database->guideStatus("p1"), status);
    // The second write has to clear the stored error, not merge with the row that is already
    // there.
    status.syncing = false;
    status.error = std::nullopt;
    database->putGuideStatus(status);
    EXPECT_EQ(database->guideStatus("p1"), status);
    EXPECT_EQ(database->guideStatus("p2"), std::nullopt);
}

TEST_F(AppDatabaseTest, ProgrammeMapperReadsAGuideRow) {
    auto insert = database->connection().prepare(
        "INSERT INTO programmes (playlistId, channelId, startsAt, endsAt, title, description) "
        "VALUES (:playlist, :channel, :start, :end, :title, :description)");
    insert.bind(":playlist", "p1")
        .bind(":channel", "news.uk")
        .bind(":start", 1000LL)
        .bind(":end", 2000LL)
        .bind(":title", "News")
        .bind(":description", "")
        .run();
    auto rows = database->connection().prepare("SELECT * FROM programmes");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(AppDatabase::programmeRow(rows), (Programme{.playlistId = "p1", .channelId = "news.uk", .startsAt = 1000,
                                                          .endsAt = 2000, .title = "News", .description = ""}));
    // The single insert gives a single row, so the next step reports the end.
    EXPECT_FALSE(rows.step());
}

TEST_F(AppDatabaseTest, TransactionCommitsAndReturnsTheBodyResult) {
    auto result = database->transaction([&] {
        // Passing false keeps the write from being reported as a change, which these tests have no
        // use for.
        database->putMeta("a", "1", false);
        database->putMeta("b", "2", false);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(database->getMeta("a"), "1");
    EXPECT_EQ(database->getMeta("b"), "2");
}

TEST_F(AppDatabaseTest, TransactionRollsBackAndRaisesTheBodyError) {
    struct BodyError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    try {
        database->transaction([&] {
            database->putItem(fullItem());
            database->putMeta("half", "done", false);
            throw BodyError("body failed");
        });
        FAIL() << "transaction did not raise";
    } catch (const BodyError& error) {
        EXPECT_STREQ(error.what(), "body failed");
    }
    EXPECT_EQ(database->item(fullItem().id.str()), std::nullopt);
    EXPECT_EQ(database->getMeta("half"), std::nullopt);

    // A failing statement inside the body: its DatabaseError comes out, the earlier write is undone.
    EXPECT_THROW(database->transaction([&] {
        database->putMeta("kept?", "no", false);
        database->connection().execute("INSERT INTO meta (key, value) VALUES ('x', NULL)");
    }),
                 DatabaseError);
    EXPECT_EQ(database->getMeta("kept?"), std::nullopt);

    // The connection is usable afterwards.
    database->transaction([&] { database->putMeta("after", "yes", false); });
    EXPECT_EQ(database->getMeta("after"), "yes");
}

TEST_F(AppDatabaseTest, MetaWritesReportTheMetaStoreUnlessToldNotTo) {
    // One element per delivery, so the comparison checks how many arrived as well as what they
    // held.
    std::vector<std::set<Store>> deliveries;
    auto unsubscribe = database->changes().subscribe([&](const std::set<Store>& stores) { deliveries.push_back(stores); });

    database->putMeta("quiet", "1", false);
    runPendingEvents();
    EXPECT_TRUE(deliveries.empty());

    database->putMeta("loud", "1");
    // The writer has not yet returned to the event loop, so nothing may have arrived.
    EXPECT_TRUE(deliveries.empty()) << "delivered inside the writer's turn";
    runPendingEvents();
    EXPECT_EQ(deliveries, (std::vector<std::set<Store>>{{Store::meta}}));
    EXPECT_EQ(database->getMeta("quiet"), "1");
    EXPECT_EQ(database->getMeta("missing"), std::nullopt);
    unsubscribe();
}

TEST_F(AppDatabaseTest, PrefixDeletionRemovesExactlyTheKeysWithThePrefix) {
    // The keys sit around the edges of the prefix. 'm3u:' equals it and counts as a match, 'm3u'
    // is one character short, and 'm3u;' comes directly after the range because ';' follows ':' in
    // ASCII.
    for (const char* key : {"m3u:p1", "m3u:p2", "m3u:", "m3u-file:p1", "m3u", "m3u;", "tmdb-info:1"}) {
        database->putMeta(key, key, false);
    }
    // Comparing vectors fixes the order too: ascending by key, although 'm3u:' was written after
    // the two longer keys.
    std::vector<std::pair<std::string, std::string>> expected = {{"m3u:", "m3u:"}, {"m3u:p1", "m3u:p1"},
                                                                  {"m3u:p2", "m3u:p2"}};
    EXPECT_EQ(database->metaWithPrefix("m3u:"), expected);
    database->deleteMetaPrefix("m3u:");
    EXPECT_TRUE(database->metaWithPrefix("m3u:").empty());
    for (const char* kept : {"m3u-file:p1", "m3u", "m3u;", "tmdb-info:1"}) {
        EXPECT_EQ(database->getMeta(kept), kept) << kept;
    }
}

TEST_F(AppDatabaseTest, StatementErrorsCarrySqliteMessages) {
    try {
        // The missing table is reported by prepare already, before any step.
        database->connection().prepare("SELECT * FROM missing_table");
        FAIL() << "prepare did not raise";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "no such table: missing_table");
    }
    auto statement = database->connection().prepare("SELECT 1 AS one");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.integer("one"), 1);
    // An unknown column name or parameter name raises an error instead of reading as empty or
    // being ignored.
    EXPECT_THROW(statement.integer("two"), DatabaseError);
    EXPECT_THROW(statement.bind(":missing", 1), DatabaseError);
}

TEST_F(AppDatabaseTest, ValuesAreBoundNotSpliced) {
    // Pasted into SQL, this text would end its literal and start a DELETE. Bound as a parameter,
    // it is stored letter for letter.
    const std::string hostile = "x'); DELETE FROM meta; --";
    database->putMeta("safe", "1", false);
    database->putMeta(hostile, hostile, false);
    EXPECT_EQ(database->getMeta(hostile), hostile);
    EXPECT_EQ(database->getMeta("safe"), "1");
    // The quote in the prefix has to be bound as well: only the key starting with x' goes, and the
    // other one stays.
    database->deleteMetaPrefix("x'");
    EXPECT_EQ(database->getMeta("safe"), "1");
    EXPECT_EQ(database->getMeta(hostile), std::nullopt);
}

// A view without an address (an empty shared text) is an empty text, not NULL.
TEST_F(AppDatabaseTest, AnEmptyViewBindsAnEmptyText) {
    // A default-constructed string_view has a null data pointer, and sqlite3_bind_text stores NULL
    // when it is given one.
    database->connection().prepare("INSERT INTO meta (key, value) VALUES ('k', ?1)").bind(1, std::string_view()).run();
    // typeof names the storage class, which tells an empty text from NULL.
    auto statement = database->connection().prepare("SELECT typeof(value) FROM meta WHERE key = 'k'");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.text(0), "text");
}

}  // namespace
}  // namespace zuno
