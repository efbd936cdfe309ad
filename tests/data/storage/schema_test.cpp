/*
 * Opens database files through AppDatabase and compares the resulting schema with a hand-written
 * description. Files start out empty, at version 1 from a fixture, or with a deliberate conflict,
 * and the migration steps run inside open. The helpers read the actual structure back through
 * SQLite's own catalogue, so a test can inspect a file without relying on the code that created
 * it. A failed open must leave the file at the last completed step, which is checked over a plain
 * connection that does not migrate.
 */
#include "data/storage/schema.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/storage/app_database.h"
#include "data/storage/temp_database.h"

namespace zuno {
namespace {

// One column as SQLite's table_info reports it. The defaulted members let the expected lists stop
// at the last value that differs, so {"error", "TEXT"} means a nullable column with no default
// that is outside the primary key.
struct Column {
    std::string name = {};
    std::string type = {};
    bool notNull = false;
    std::optional<std::string> defaultValue = {};
    int primaryKey = 0;  // position in the primary key, 0 when not part of it

    // Compares each member, so a changed type, default or key position fails the test just as a
    // changed name does.
    bool operator==(const Column&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatches, so it has to
// stay in the namespace of Column.
std::ostream& operator<<(std::ostream& out, const Column& column) {
    return out << column.name << ' ' << column.type << (column.notNull ? " NOT NULL" : "")
               << (column.defaultValue ? " DEFAULT " + *column.defaultValue : "") << " pk=" << column.primaryKey;
}

struct Table {
    std::string name = {};
    std::vector<Column> columns;
};

// The order of columns is part of the expectation, since an SQLite index serves a lookup from its
// leading column onwards.
struct Index {
    std::string name = {};
    std::string table;
    std::vector<std::string> columns;
};

// The final schema, written out independently of the migration steps.
const std::vector<Table>& expectedTables() {
    // Columns are compared in order, and ALTER TABLE ADD COLUMN appends at the end, so a column
    // added by a migration belongs at the end of its table here. Single-column keys show notNull
    // as false: SQLite reports a declared NOT NULL, and a TEXT PRIMARY KEY does not imply one.
    // Defaults are the SQL text, hence "0" as a string.
    static const std::vector<Table> tables = {
        {"playlists",
         {{"id", "TEXT", false, {}, 1},
          {"name", "TEXT", true},
          {"baseUrl", "TEXT", true},
          {"credentials", "TEXT", true},
          {"lastSync", "INTEGER"},
          {"syncing", "INTEGER", true, "0"},
          {"error", "TEXT"},
          {"type", "TEXT"},
          {"errorKey", "TEXT"}}},
        {"categories",
         {{"id", "TEXT", false, {}, 1},
          {"playlistId", "TEXT", true},
          {"name", "TEXT", true},
          {"library", "TEXT", true},
          {"sortOrder", "INTEGER", true}}},
        {"items",
         {{"id", "TEXT", false, {}, 1},
          {"playlistId", "TEXT", true},
          {"categoryId", "TEXT", true},
          {"library", "TEXT", true},
          {"remoteId", "TEXT", true},
          {"kind", "TEXT", true},
          {"title", "TEXT", true},
          {"subtitle", "TEXT", true},
          {"description", "TEXT", true},
          {"artworkUrl", "TEXT"},
          {"extension", "TEXT", true},
          {"parentId", "TEXT"},
          {"sortOrder", "INTEGER", true},
          {"detailSync", "INTEGER"},
          {"epgChannelId", "TEXT"},
          {"added", "INTEGER"},
          {"year", "INTEGER"},
          {"rating", "REAL"},
          {"tmdbId", "INTEGER"},
          {"genre", "TEXT"},
          {"cast", "TEXT"},
          {"director", "TEXT"}}},
        {"progress",
         {{"profileId", "TEXT", true, {}, 1},
          {"playlistId", "TEXT", true, {}, 2},
          {"contentId", "TEXT", true, {}, 3},
          {"kind", "TEXT", true, {}, 4},
          {"positionMs", "INTEGER", true},
          {"durationMs", "INTEGER", true},
          {"updatedAt", "INTEGER", true}}},
        {"favorites",
         {{"profileId", "TEXT", true, {}, 1},
          {"playlistId", "TEXT", true, {}, 2},
          {"contentId", "TEXT", true, {}, 3},
          {"kind", "TEXT", true, {}, 4},
          {"createdAt", "INTEGER", true}}},
        {"programmes",
         {{"playlistId", "TEXT", true, {}, 1},
          {"channelId", "TEXT", true, {}, 2},
          {"startsAt", "INTEGER", true, {}, 3},
          {"endsAt", "INTEGER", true, {}, 4},
          {"title", "TEXT", true},
          {"description", "TEXT", true}}},
        {"guideStatus",
         {{"playlistId", "TEXT", false, {}, 1},
          {"lastSync", "INTEGER"},
          {"attemptedAt", "INTEGER"},
          {"syncing", "INTEGER", true, "0"},
          {"error", "TEXT"},
          {"errorKey", "TEXT"}}},
        {"meta", {{"key", "TEXT", false, {}, 1}, {"value", "TEXT", true}}},
        {"kv", {{"key", "TEXT", false, {}, 1}, {"value", "TEXT", true}}},
        {"downloads",
         {{"id", "TEXT", false, {}, 1},
          {"playlistId", "TEXT", true},
          {"kind", "TEXT", true},
          {"remoteId", "TEXT", true},
          {"title", "TEXT", true},
          {"subtitle", "TEXT", true},
          {"description", "TEXT", true},
          {"artworkUrl", "TEXT"},
          {"extension", "TEXT", true},
          {"parentId", "TEXT"},
          {"seriesTitle", "TEXT"},
          {"seriesArtworkUrl", "TEXT"},
          {"seasonNumber", "INTEGER"},
          {"episodeNumber", "INTEGER"},
          {"state", "TEXT", true},
          {"position", "INTEGER", true},
          {"bytesDownloaded", "INTEGER", true},
          {"totalBytes", "INTEGER", true},
          {"filePath", "TEXT"},
          {"error", "TEXT"},
          {"createdAt", "INTEGER", true},
          {"completedAt", "INTEGER"}}},
    };
    return tables;
}

const std::vector<Index>& expectedIndexes() {
    static const std::vector<Index> indexes = {
        {"categories_library", "categories", {"playlistId", "library"}},
        {"items_library", "items", {"playlistId", "library"}},
        {"items_parent", "items", {"parentId"}},
        {"progress_playlist", "progress", {"playlistId"}},
        {"favorites_playlist", "favorites", {"playlistId"}},
        {"downloads_playlist", "downloads", {"playlistId"}},
        {"downloads_parent", "downloads", {"parentId"}},
    };
    return indexes;
}

std::vector<Column> columnsOf(SqliteConnection& connection, const std::string& table) {
    auto info = connection.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
    info.bind(1, table);
    std::vector<Column> columns;
    while (info.step()) {
        columns.push_back({info.text(0), info.text(1), info.integer(2) != 0, info.optionalText(3),
                           static_cast<int>(info.integer(4))});
    }
    return columns;
}

std::vector<std::string> namesOf(SqliteConnection& connection, const std::string& type) {
    // The filter leaves out SQLite's internal objects, above all the automatic indexes that back
    // the TEXT primary keys; these appear in no expected list. Ordering by name matches the byte
    // order of std::sort on the caller's side.
    auto query = connection.prepare(
        "SELECT name FROM sqlite_schema WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY name");
    query.bind(1, type);
    std::vector<std::string> names;
    while (query.step()) names.push_back(query.text(0));
    return names;
}

// Checks in both directions: each expected table and index must have the right columns, and the
// complete name lists must match, so a leftover or extra table fails as well. A new migration step
// needs its version here and its result in the expected lists.
void expectFinalSchema(SqliteConnection& connection) {
    EXPECT_EQ(connection.pragmaInteger("user_version"), 7);
    std::vector<std::string> tableNames;
    for (const auto& table : expectedTables()) {
        EXPECT_EQ(columnsOf(connection, table.name), table.columns) << "table " << table.name;
        tableNames.push_back(table.name);
    }
    std::sort(tableNames.begin(), tableNames.end());
    EXPECT_EQ(namesOf(connection, "table"), tableNames);

    std::vector<std::string> indexNames;
    for (const auto& index : expectedIndexes()) {
        // seqno is the position inside the index, so the result can be compared with the expected
        // order directly.
        auto info = connection.prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
        info.bind(1, index.name);
        std::vector<std::string> columns;
        while (info.step()) columns.push_back(info.text(0));
        EXPECT_EQ(columns, index.columns) << "index " << index.name;

        auto owner = connection.prepare("SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = ?1");
        owner.bind(1, index.name);
        // A failed ASSERT returns from this helper but not from the test that called it. It is
        // needed because the text below can be read only when a row was found.
        ASSERT_TRUE(owner.step()) << "index " << index.name;
        EXPECT_EQ(owner.text(0), index.table) << "index " << index.name;
        indexNames.push_back(index.name);
    }
    std::sort(indexNames.begin(), indexNames.end());
    EXPECT_EQ(namesOf(connection, "index"), indexNames);
}

TEST(Schema, FreshFileEndsAtTheCurrentVersionWithEveryTableColumnAndIndex) {
    TempDirectory directory;
    auto database = AppDatabase::open(directory.file("zuno.db"));
    expectFinalSchema(database->connection());
}

TEST(Schema, ConnectionSettingsAreAppliedOnEveryOpen) {
    TempDirectory directory;
    auto path = directory.file("zuno.db");
    // Opens and closes the file once, so the checks below see a second open. WAL mode is stored in
    // the file, but synchronous and foreign_keys belong to a connection and would fall back to
    // their defaults if open did not set them again.
    AppDatabase::open(path).reset();
    auto database = AppDatabase::open(path);
    auto mode = database->connection().prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
    EXPECT_EQ(database->connection().pragmaInteger("synchronous"), 1);  // NORMAL
    EXPECT_EQ(database->connection().pragmaInteger("foreign_keys"), 0);
}

TEST(Schema, VersionOneFileMigratesKeepingItsRows) {
    TempDirectory directory;
    auto path = directory.file("zuno.db");
    // Builds the old file from SQL without AppDatabase, since opening it that way would migrate it
    // at once.
    writeRawDatabase(path, readFixture("storage/version1.sql"));

    auto database = AppDatabase::open(path);
    expectFinalSchema(database->connection());

    EXPECT_EQ(database->playlist("p1"),
              (PlaylistRow{.id = "p1", .name = "Home", .baseUrl = "http://tv.example:8080", .credentials = "sealed-login",
                           .lastSync = 1700000000000, .syncing = false, .error = std::nullopt,
                           .type = PlaylistType::xtream}));
    auto film = database->item("p1:MOVIE:77");
    ASSERT_TRUE(film);
    EXPECT_EQ(film->title, "Old Film");
    EXPECT_EQ(film->library, Library::MOVIES);
    EXPECT_EQ(film->artworkUrl, "http://img/77.jpg");
    // An old row has no value for these columns, and they must read as absent, not as zero or
    // empty text.
    EXPECT_EQ(film->added, std::nullopt);
    EXPECT_EQ(film->rating, std::nullopt);
    EXPECT_EQ(film->tmdbId, std::nullopt);
    EXPECT_EQ(film->cast, std::nullopt);
    auto episode = database->item("p1:EPISODE:901");
    ASSERT_TRUE(episode);
    EXPECT_EQ(episode->parentId, "p1:SERIES:90");
    EXPECT_EQ(episode->detailSync, 1700000000500);
    EXPECT_EQ(database->progress("me", "p1", "p1:MOVIE:77", ContentKind::MOVIE),
              (PlaybackProgress{.profileId = "me", .playlistId = "p1", .contentId = "p1:MOVIE:77",
                                .kind = ContentKind::MOVIE, .positionMs = 61000, .durationMs = 5400000,
                                .updatedAt = 1700000001000}));
    // The remaining checks take one value each from favorites, guideStatus, meta and kv, so a step
    // that rebuilt or emptied one of these tables would be noticed.
    EXPECT_EQ(database->allFavorites().size(), 1u);
    EXPECT_EQ(database->guideStatus("p1")->lastSync, 1700000000000);
    EXPECT_EQ(database->getMeta("sort-fields-v1:p1"), "{}");
    EXPECT_EQ(database->keyValues().get("disclaimer_accepted"), "1");
}

TEST(Schema, FailingStepKeepsThePreviousVersionAndNothingOfTheStep) {
    struct Case {
        const char* name;
        std::string conflict;  // run on the version-1 fixture before opening
        long long versionAfter;
        std::vector<std::string> absentTables;
        std::vector<std::string> absentItemColumns;
    };
    // In the first row the CREATE TABLE of step 2 fails at once. In the second, a table takes the
    // name of an index, which SQLite refuses because both share one namespace; the downloads table
    // made earlier in the step must disappear again. In the third, step 2 is complete and stays,
    // so the version is 2, while step 3 fails at rating and must take back added and year.
    const std::vector<Case> cases = {
        {"table named downloads", "CREATE TABLE downloads (x TEXT);", 1, {"downloads_playlist"}, {"added"}},
        {"last index of step 2 taken", "CREATE TABLE downloads_parent (x TEXT);", 1, {"downloads"}, {"added"}},
        {"third column of step 3 exists", "ALTER TABLE items ADD COLUMN rating TEXT;", 2, {}, {"added", "year"}},
    };
    for (const auto& c : cases) {
        TempDirectory directory;
        auto path = directory.file("zuno.db");
        // The conflict runs after the fixture, so it meets the version 1 tables and leaves the
        // version number alone.
        writeRawDatabase(path, readFixture("storage/version1.sql") + c.conflict);

        EXPECT_THROW(AppDatabase::open(path), DatabaseError) << c.name;

        // A plain connection is used because AppDatabase::open would try the migration again and
        // throw.
        SqliteConnection connection(path);
        EXPECT_EQ(connection.pragmaInteger("user_version"), c.versionAfter) << c.name;
        auto tables = namesOf(connection, "table");
        auto indexes = namesOf(connection, "index");
        // An entry may name a table or an index, so it is looked up in both lists. In the first
        // case downloads itself is not listed, because the conflicting table stays.
        for (const auto& absent : c.absentTables) {
            EXPECT_EQ(std::count(tables.begin(), tables.end(), absent), 0) << c.name << ": " << absent;
            EXPECT_EQ(std::count(indexes.begin(), indexes.end(), absent), 0) << c.name << ": " << absent;
        }
        auto itemColumns = columnsOf(connection, "items");
        for (const auto& absent : c.absentItemColumns) {
            bool present = std::any_of(itemColumns.begin(), itemColumns.end(),
                                       [&](const Column& column) { return column.name == absent; });
            EXPECT_FALSE(present) << c.name << ": items." << absent;
        }
        auto rows = connection.prepare("SELECT count(*) FROM items");
        ASSERT_TRUE(rows.step());
        // Both item rows of the fixture must still be there, whichever step failed.
        EXPECT_EQ(rows.integer(0), 2) << c.name;
    }
}

TEST(Schema, FailedOpenCanBeRetriedOnceTheConflictIsGone) {
    TempDirectory directory;
    auto path = directory.file("zuno.db");
    writeRawDatabase(path, readFixture("storage/version1.sql") + "CREATE TABLE downloads (x TEXT);");
    EXPECT_THROW(AppDatabase::open(path), DatabaseError);
    // Runs against the existing file and removes just the conflict. The version is still 1 at this
    // point, so the next open starts again at step 2 and has to find nothing left over from the
    // first attempt.
    writeRawDatabase(path, "DROP TABLE downloads;");
    auto database = AppDatabase::open(path);
    expectFinalSchema(database->connection());
}

TEST(Schema, FileAboveTheCurrentVersionIsUsedUnchanged) {
    TempDirectory directory;
    auto path = directory.file("zuno.db");
    writeRawDatabase(path, "CREATE TABLE future (x TEXT); PRAGMA user_version = 7;");
    auto database = AppDatabase::open(path);
    EXPECT_EQ(database->connection().pragmaInteger("user_version"), 7);
    EXPECT_EQ(namesOf(database->connection(), "table"), std::vector<std::string>{"future"});
}

TEST(Schema, NegativeVersionIsRefused) {
    TempDirectory directory;
    auto path = directory.file("zuno.db");
    writeRawDatabase(path, "PRAGMA user_version = -1;");
    // SQLite stores user_version as a signed number, so a negative value can really occur in a
    // file. It is refused with an error and not treated like a new file.
    EXPECT_THROW(AppDatabase::open(path), DatabaseError);
}

}  // namespace
}  // namespace zuno
