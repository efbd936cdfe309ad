#pragma once

// The program's database "zuno.db": opens and migrates the file, offers the statements shared
// by several repositories, maps result rows to records, and holds the change bus and the
// key-value store. Repositories run their own statements on connection(). Opened once at start
// and never closed; every operation is synchronous, on the main loop, and raises DatabaseError.

#include <memory>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/records/catalog.h"
#include "data/records/rows.h"
#include "data/storage/change_bus.h"
#include "data/storage/database_error.h"
#include "data/storage/sqlite_connection.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/sqlite_statement.h"
#include "data/storage/sqlite_transaction.h"

namespace zuno {

class AppDatabase {
public:
    // Opens or creates the file, applies the connection settings and migrates the schema.
    static std::unique_ptr<AppDatabase> open(const std::string& path);

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    SqliteConnection& connection() { return connection_; }
    const std::string& path() const noexcept { return path_; }
    // Created on first use.
    SqliteKeyValueStore& keyValues();
    ChangeBus& changes() { return changes_; }

    // Runs `body` (synchronous) between BEGIN IMMEDIATE and COMMIT and returns its result. If the
    // body or the commit raises, the transaction is rolled back and that error raised unchanged.
    template <typename Body>
    auto transaction(Body body) -> std::invoke_result_t<Body&> {
        return inTransaction(connection_, body);
    }

    std::optional<std::string> getMeta(const std::string& key);
    // Reports Store::meta on the change bus unless `notify` is false.
    void putMeta(const std::string& key, const std::string& value, bool notify = true);
    // Every meta key in [prefix, prefix + U+FFFF), with its value, in key order.
    std::vector<std::pair<std::string, std::string>> metaWithPrefix(std::string_view prefix);
    // Deletes the keys metaWithPrefix would read. Reports Store::meta unless `notify` is false.
    void deleteMetaPrefix(std::string_view prefix, bool notify = true);

    std::optional<PlaylistRow> playlist(const std::string& id);
    // In the table's natural order.
    std::vector<PlaylistRow> allPlaylists();
    void putPlaylist(const PlaylistRow& row);

    std::optional<ItemRow> item(const std::string& id);
    // Through one statement prepared on first use and kept: the hot path of catalog imports.
    void putItem(const ItemRow& row) { putItem(connection_, row); }

    void putCategory(const CategoryRow& row) { putCategory(connection_, row); }

    // The same writes on another connection to this file (the catalog writer's own).
    static void putItem(SqliteConnection& connection, const ItemRow& row);
    static void putMeta(SqliteConnection& connection, const std::string& key, const std::string& value);
    static void putCategory(SqliteConnection& connection, const CategoryRow& row);
    static void putPlaylist(SqliteConnection& connection, const PlaylistRow& row);
    // Opens a second connection to the file at `path` with the settings of the main one, for
    // one writer thread; the file must already be migrated.
    static std::unique_ptr<SqliteConnection> openWriter(const std::string& path);

    std::optional<PlaybackProgress> progress(const std::string& profileId, const std::string& playlistId,
                                             const std::string& contentId, ContentKind kind);
    void putProgress(const PlaybackProgress& progress);

    void putFavorite(const FavoriteRow& row);
    std::vector<FavoriteRow> allFavorites();

    std::optional<GuideStatus> guideStatus(const std::string& playlistId);
    void putGuideStatus(const GuideStatus& status) { putGuideStatus(connection_, status); }
    // The guide's writes on another connection (the writer thread's); the programme insert is
    // one statement prepared on first use and kept.
    static void putGuideStatus(SqliteConnection& connection, const GuideStatus& status);
    static void putProgramme(SqliteConnection& connection, const Programme& programme);

    // Row mappers: the current row of a statement, columns addressed by name, as a record.
    // Enumerations are read with the tolerant readers; rating reads as a real either way.
    static PlaylistRow playlistRow(const SqliteStatement& row);
    static CategoryRow categoryRow(const SqliteStatement& row);
    static ItemRow itemRow(const SqliteStatement& row);
    // The read a user waits for when choosing a library: its top-level rows as the browse lists
    // and search read them, without the description and the detail time, which only a title's
    // own page shows (it reads the row by id), and with the texts that many rows repeat
    // (playlist, category) shared. A large library is read in spans of rowids, each on a
    // connection of its own at once; the spans' rows put end to end come in rowid order, and
    // orderLibraryRows gives them the lists' order.
    struct RowSpan {
        long long from = 0;  // the first rowid in it
        long long to = 0;    // the first rowid after it

        static constexpr RowSpan everyRow() {
            return {std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()};
        }
    };
    // At most `spans` spans, first to last, that cut the library's rowids into parts of about
    // equal width and none narrower than `narrowest`; one span when the library is small, none
    // when it is empty.
    static std::vector<RowSpan> librarySpans(SqliteConnection& connection, std::string_view playlistId, Library library,
                                             std::size_t spans, long long narrowest);
    // The top-level rows of the library whose rowids lie in `span`, in rowid order.
    static std::vector<ItemRow> libraryRows(SqliteConnection& connection, std::string_view playlistId, Library library,
                                            RowSpan span);
    // Sort order, then id in byte order (as SQLite compares texts).
    static void orderLibraryRows(std::vector<ItemRow>& rows);
    static FavoriteRow favoriteRow(const SqliteStatement& row);
    static GuideStatus guideStatusRow(const SqliteStatement& row);
    static Programme programmeRow(const SqliteStatement& row);
    static PlaybackProgress progressRow(const SqliteStatement& row);
    // A stored failure (a playlist's, a guide's, a download's): the English text of the "error"
    // column, with the key of "errorKey" that shows it in every language; none when "error" is
    // NULL. A text stored before keys were kept reads as plain text.
    static std::optional<UserMessage> storedError(const SqliteStatement& row);

private:
    explicit AppDatabase(const std::string& path);

    std::string path_;
    SqliteConnection connection_;
    ChangeBus changes_;
    std::unique_ptr<SqliteKeyValueStore> keyValues_;
};

}  // namespace zuno
