/*
 * Brings a database file up to the current schema by running numbered steps of SQL. The file's own
 * user_version tells where to begin, and the loop hands one version after another to a helper that
 * runs that step's statements and stores the new number in the same transaction. Steps build on
 * the tables and columns of earlier ones, so they must run in ascending order without gaps.
 */
#include "data/storage/schema.h"

#include <array>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "data/storage/database_error.h"
#include "data/storage/sqlite_transaction.h"

namespace zuno {

namespace {

// steps[n - 1] brings a file from version n - 1 to n. Later columns are added nullable, so old
// rows read them as NULL.
const std::array<std::vector<const char*>, currentSchemaVersion> steps{{
    {
        "CREATE TABLE playlists (id TEXT PRIMARY KEY, name TEXT NOT NULL, baseUrl TEXT NOT NULL, "
        "credentials TEXT NOT NULL, lastSync INTEGER, syncing INTEGER NOT NULL DEFAULT 0, error TEXT)",
        "CREATE TABLE categories (id TEXT PRIMARY KEY, playlistId TEXT NOT NULL, name TEXT NOT NULL, "
        "library TEXT NOT NULL, sortOrder INTEGER NOT NULL)",
        "CREATE INDEX categories_library ON categories (playlistId, library)",
        "CREATE TABLE items (id TEXT PRIMARY KEY, playlistId TEXT NOT NULL, categoryId TEXT NOT NULL, "
        "library TEXT NOT NULL, remoteId TEXT NOT NULL, kind TEXT NOT NULL, title TEXT NOT NULL, "
        "subtitle TEXT NOT NULL, description TEXT NOT NULL, artworkUrl TEXT, extension TEXT NOT NULL, "
        "parentId TEXT, sortOrder INTEGER NOT NULL, detailSync INTEGER, epgChannelId TEXT)",
        "CREATE INDEX items_library ON items (playlistId, library)",
        "CREATE INDEX items_parent ON items (parentId)",
        "CREATE TABLE progress (profileId TEXT NOT NULL, playlistId TEXT NOT NULL, contentId TEXT NOT NULL, "
        "kind TEXT NOT NULL, positionMs INTEGER NOT NULL, durationMs INTEGER NOT NULL, "
        "updatedAt INTEGER NOT NULL, PRIMARY KEY (profileId, playlistId, contentId, kind))",
        "CREATE INDEX progress_playlist ON progress (playlistId)",
        "CREATE TABLE favorites (profileId TEXT NOT NULL, playlistId TEXT NOT NULL, contentId TEXT NOT NULL, "
        "kind TEXT NOT NULL, createdAt INTEGER NOT NULL, PRIMARY KEY (profileId, playlistId, contentId, kind))",
        "CREATE INDEX favorites_playlist ON favorites (playlistId)",
        "CREATE TABLE programmes (playlistId TEXT NOT NULL, channelId TEXT NOT NULL, startsAt INTEGER NOT NULL, "
        "endsAt INTEGER NOT NULL, title TEXT NOT NULL, description TEXT NOT NULL, "
        "PRIMARY KEY (playlistId, channelId, startsAt, endsAt))",
        "CREATE TABLE guideStatus (playlistId TEXT PRIMARY KEY, lastSync INTEGER, attemptedAt INTEGER, "
        "syncing INTEGER NOT NULL DEFAULT 0, error TEXT)",
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    },
    {
        "CREATE TABLE downloads (id TEXT PRIMARY KEY, playlistId TEXT NOT NULL, kind TEXT NOT NULL, "
        "remoteId TEXT NOT NULL, title TEXT NOT NULL, subtitle TEXT NOT NULL, description TEXT NOT NULL, "
        "artworkUrl TEXT, extension TEXT NOT NULL, parentId TEXT, seriesTitle TEXT, seriesArtworkUrl TEXT, "
        "seasonNumber INTEGER, episodeNumber INTEGER, state TEXT NOT NULL, position INTEGER NOT NULL, "
        "bytesDownloaded INTEGER NOT NULL, totalBytes INTEGER NOT NULL, filePath TEXT, error TEXT, "
        "createdAt INTEGER NOT NULL, completedAt INTEGER)",
        "CREATE INDEX downloads_playlist ON downloads (playlistId)",
        "CREATE INDEX downloads_parent ON downloads (parentId)",
    },
    {
        "ALTER TABLE items ADD COLUMN added INTEGER",
        "ALTER TABLE items ADD COLUMN year INTEGER",
        "ALTER TABLE items ADD COLUMN rating REAL",
    },
    {
        "ALTER TABLE playlists ADD COLUMN type TEXT",
    },
    {
        "ALTER TABLE items ADD COLUMN tmdbId INTEGER",
    },
    {
        "ALTER TABLE items ADD COLUMN genre TEXT",
        "ALTER TABLE items ADD COLUMN \"cast\" TEXT",
        "ALTER TABLE items ADD COLUMN director TEXT",
    },
    {
        "ALTER TABLE playlists ADD COLUMN errorKey TEXT",
        "ALTER TABLE guideStatus ADD COLUMN errorKey TEXT",
    },
}};

void runStep(SqliteConnection& connection, long long version) {
    inTransaction(connection, [&] {
        for (const char* statement : steps[static_cast<std::size_t>(version - 1)]) connection.execute(statement);
        connection.execute("PRAGMA user_version = " + std::to_string(version));
    }, TransactionMode::deferred);
}

}  // namespace

// The local version moves on only after runStep has returned, so an exception leaves the loop with
// the earlier steps already committed. If step 6 fails on a file at version 4, the file stays at 5
// and the next call resumes with step 6.
void migrateSchema(SqliteConnection& connection) {
    long long version = connection.pragmaInteger("user_version");
    // No step leads to a negative version, so such a file was not written by this program.
    if (version < 0) throw DatabaseError("unknown schema version " + std::to_string(version), SQLITE_ERROR);
    // A new file reports 0 and gets every step; a file at 5 gets steps 6 and 7; a file at or above
    // currentSchemaVersion skips the loop. That constant also sizes the steps array, so raising it
    // without adding a step still compiles: the new entry is an empty list, and its run would only
    // raise the number.
    for (; version < currentSchemaVersion; ++version) {
        runStep(connection, version + 1);
    }
}

}  // namespace zuno
