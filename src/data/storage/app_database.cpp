/*
 * Stores playlists, catalog items, progress, favourites and guide data in SQLite. The object owns
 * a main connection; openWriter makes separate ones for bulk writes, and the put methods that take
 * a connection work on whichever they are given. Reads mostly pass through the row mappers at the
 * end, which find columns by name. A library listing goes another way: librarySpans cuts its
 * rowids into ranges, libraryRows reads one range by column position, and orderLibraryRows sorts
 * rows, since the reading promises no order.
 */
#include "data/storage/app_database.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <unordered_map>

#include "data/storage/schema.h"

namespace zuno {

namespace {

// The upper end of a prefix range: the prefix followed by U+FFFF.
std::string prefixEnd(std::string_view prefix) { return std::string(prefix) + "\xEF\xBF\xBF"; }

// One shared text for each of the few values that many rows repeat (a category id, a file type).
// Rows of one value mostly come together, so the last one is tried before the table.
class RepeatedTexts {
public:
    // The reference points into the table and survives later insertions, because unordered_map
    // does not move its elements when it rehashes. last_ depends on the same guarantee.
    const SharedText& of(std::string_view text) {
        if (last_ != nullptr && last_->view() == text) return *last_;
        auto found = texts_.find(text);
        if (found == texts_.end()) found = texts_.emplace(std::string(text), SharedText(text)).first;
        last_ = &found->second;
        return *last_;
    }

private:
    // The transparent hash and comparison let find take a string_view, so a std::string is built
    // only for a text not seen before.
    std::unordered_map<std::string, SharedText, TextHash, std::equal_to<>> texts_;
    const SharedText* last_ = nullptr;
};

// The parameter numbers must match the binds in putItem. REPLACE deletes a conflicting row and
// inserts a new one, so a rewritten item may get another rowid, and rowid spans computed earlier
// may no longer cover it.
constexpr const char* itemInsert =
    "INSERT OR REPLACE INTO items (id, playlistId, categoryId, library, remoteId, kind, title, subtitle, "
    "description, artworkUrl, extension, parentId, sortOrder, detailSync, epgChannelId, added, year, rating, "
    "tmdbId, genre, \"cast\", director) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)";

// Reads one row at most and ignores any further ones. The mapper runs while the statement stands
// on that row, so its result must not refer to the statement's memory.
template <typename Record, typename Mapper>
std::optional<Record> firstRow(SqliteStatement& statement, Mapper mapper) {
    if (!statement.step()) return std::nullopt;
    return mapper(statement);
}

}  // namespace

// How long a connection waits for the other one's write transaction before failing: the
// catalog writer holds one for the length of a library (about a second for 50 000 titles).
constexpr const char* busyTimeout = "PRAGMA busy_timeout = 30000";

AppDatabase::AppDatabase(const std::string& path) : path_(path), connection_(path) {}

std::unique_ptr<AppDatabase> AppDatabase::open(const std::string& path) {
    std::unique_ptr<AppDatabase> database(new AppDatabase(path));
    auto& connection = database->connection_;
    connection.execute("PRAGMA journal_mode = WAL");
    // In WAL mode NORMAL syncs at checkpoints rather than at every commit: a power cut can lose
    // the latest commits but leaves the database consistent.
    connection.execute("PRAGMA synchronous = NORMAL");
    // SQLite then neither checks nor cascades references, so replacing a playlist row cannot take
    // dependent rows with it, and deleting one leaves them for the caller to remove.
    connection.execute("PRAGMA foreign_keys = OFF");
    // The main connection never copies the log back into the database itself: after a bulk
    // write that copy is tens of MB and would hold the loop. The writer connections do it after
    // their commits (SQLite's automatic checkpoint), and the last connection to close does it.
    connection.execute("PRAGMA wal_autocheckpoint = 0");
    // Set before the migration, so that a schema change also waits for another connection's write
    // instead of failing at once. The value is in milliseconds, 30 seconds here.
    connection.execute(busyTimeout);
    migrateSchema(connection);
    return database;
}

// Runs no migration, so the schema must already have been brought up to date through open(). Apart
// from WAL mode, which stays with the database file, these settings belong to a connection and
// have to be repeated here.
std::unique_ptr<SqliteConnection> AppDatabase::openWriter(const std::string& path) {
    auto connection = std::make_unique<SqliteConnection>(path);
    connection->execute("PRAGMA journal_mode = WAL");
    connection->execute("PRAGMA synchronous = NORMAL");
    connection->execute("PRAGMA foreign_keys = OFF");
    connection->execute(busyTimeout);
    return connection;
}

// Built on the first call and kept, so later calls return the same store on the main connection.
SqliteKeyValueStore& AppDatabase::keyValues() {
    if (!keyValues_) keyValues_ = std::make_unique<SqliteKeyValueStore>(connection_);
    return *keyValues_;
}

// A missing key gives none, which a caller can tell from a key stored with an empty value.
std::optional<std::string> AppDatabase::getMeta(const std::string& key) {
    auto statement = connection_.prepare("SELECT value FROM meta WHERE key = ?1");
    statement.bind(1, key);
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
}

// The notice follows the write, so a listener that reads at once finds the new value. The overload
// taking a connection sends none; whoever writes through it has to announce the change.
void AppDatabase::putMeta(const std::string& key, const std::string& value, bool notify) {
    putMeta(connection_, key, value);
    if (notify) changes_.notify({Store::meta});
}

void AppDatabase::putMeta(SqliteConnection& connection, const std::string& key, const std::string& value) {
    connection.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)").bind(1, key).bind(2, value).run();
}

std::vector<std::pair<std::string, std::string>> AppDatabase::metaWithPrefix(std::string_view prefix) {
    // A half-open range finds the prefix without LIKE, so "%" and "_" in it stand for themselves
    // and an index on key can serve the search. The prefix "a:" matches "a:1" but not "b:1".
    auto statement = connection_.prepare("SELECT key, value FROM meta WHERE key >= ?1 AND key < ?2 ORDER BY key");
    statement.bind(1, prefix).bind(2, prefixEnd(prefix));
    std::vector<std::pair<std::string, std::string>> entries;
    while (statement.step()) entries.emplace_back(statement.text(0), statement.text(1));
    return entries;
}

// Covers the same range as metaWithPrefix, so it removes what that method would list. With notify
// set, the notice goes out even when nothing matched.
void AppDatabase::deleteMetaPrefix(std::string_view prefix, bool notify) {
    connection_.prepare("DELETE FROM meta WHERE key >= ?1 AND key < ?2").bind(1, prefix).bind(2, prefixEnd(prefix)).run();
    if (notify) changes_.notify({Store::meta});
}

std::optional<PlaylistRow> AppDatabase::playlist(const std::string& id) {
    auto statement = connection_.prepare("SELECT * FROM playlists WHERE id = ?1");
    statement.bind(1, id);
    return firstRow<PlaylistRow>(statement, playlistRow);
}

// The order is whatever SQLite yields; a caller that needs a fixed one has to sort.
std::vector<PlaylistRow> AppDatabase::allPlaylists() {
    auto statement = connection_.prepare("SELECT * FROM playlists");
    std::vector<PlaylistRow> rows;
    while (statement.step()) rows.push_back(playlistRow(statement));
    return rows;
}

void AppDatabase::putPlaylist(const PlaylistRow& row) { putPlaylist(connection_, row); }

// A failure is split over two columns: its English text in error, its key and numbers in errorKey.
// Both are null without a failure, and errorKey alone is null for a failure that has no key.
// storedError joins them again.
void AppDatabase::putPlaylist(SqliteConnection& connection, const PlaylistRow& row) {
    connection
        .prepare("INSERT OR REPLACE INTO playlists (id, name, baseUrl, credentials, lastSync, syncing, error, type, "
                 "errorKey) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind(1, row.id)
        .bind(2, row.name)
        .bind(3, row.baseUrl)
        .bind(4, row.credentials)
        .bind(5, row.lastSync)
        .bind(6, row.syncing)
        .bind(7, row.error ? std::optional<std::string>(row.error->text) : std::nullopt)
        .bind(8, storedText(row.type))
        .bind(9, row.error ? storedKey(*row.error) : std::nullopt)
        .run();
}

std::optional<ItemRow> AppDatabase::item(const std::string& id) {
    auto statement = connection_.prepare("SELECT * FROM items WHERE id = ?1");
    statement.bind(1, id);
    return firstRow<ItemRow>(statement, itemRow);
}

// All 22 parameters are bound on each call, absent optionals included. SQLite keeps bindings
// between runs, so one left out would carry a previous row's value into this row when the
// statement is reused.
void AppDatabase::putItem(SqliteConnection& connection, const ItemRow& row) {
    auto& statement = connection.cached(itemInsert);
    statement.bind(1, row.id)
        .bind(2, row.playlistId)
        .bind(3, row.categoryId)
        .bind(4, name(row.library))
        .bind(5, row.remoteId)
        .bind(6, name(row.kind))
        .bind(7, row.title)
        .bind(8, row.subtitle)
        .bind(9, row.description)
        .bind(10, row.artworkUrl)
        .bind(11, row.extension)
        .bind(12, row.parentId)
        .bind(13, row.sortOrder)
        .bind(14, row.detailSync)
        .bind(15, row.epgChannelId)
        .bind(16, row.added)
        .bind(17, row.year)
        .bind(18, row.rating)
        .bind(19, row.tmdbId)
        .bind(20, row.genre)
        .bind(21, row.cast)
        .bind(22, row.director)
        .run();
}

// The library is stored by its name, not its number, and libraryFrom reads it back. Changing those
// names would leave existing rows unreadable as what they were and unmatched by the library
// queries below.
void AppDatabase::putCategory(SqliteConnection& connection, const CategoryRow& row) {
    connection
        .cached("INSERT OR REPLACE INTO categories (id, playlistId, name, library, sortOrder) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, row.id)
        .bind(2, row.playlistId)
        .bind(3, row.name)
        .bind(4, name(row.library))
        .bind(5, row.sortOrder)
        .run();
}

std::optional<PlaybackProgress> AppDatabase::progress(const std::string& profileId, const std::string& playlistId,
                                                      const std::string& contentId, ContentKind kind) {
    // The kind is part of the lookup, so two kinds of content sharing an id keep separate
    // positions.
    auto statement = connection_.prepare(
        "SELECT * FROM progress WHERE profileId = ?1 AND playlistId = ?2 AND contentId = ?3 AND kind = ?4");
    statement.bind(1, profileId).bind(2, playlistId).bind(3, contentId).bind(4, name(kind));
    return firstRow<PlaybackProgress>(statement, progressRow);
}

// Writes without comparing updatedAt with a row already stored, so a caller merging older progress
// has to decide beforehand which one wins.
void AppDatabase::putProgress(const PlaybackProgress& progress) {
    connection_
        .prepare("INSERT OR REPLACE INTO progress (profileId, playlistId, contentId, kind, positionMs, durationMs, "
                 "updatedAt) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, progress.profileId)
        .bind(2, progress.playlistId)
        .bind(3, progress.contentId)
        .bind(4, name(progress.kind))
        .bind(5, progress.positionMs)
        .bind(6, progress.durationMs)
        .bind(7, progress.updatedAt)
        .run();
}

void AppDatabase::putFavorite(const FavoriteRow& row) {
    connection_
        .prepare("INSERT OR REPLACE INTO favorites (profileId, playlistId, contentId, kind, createdAt) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, row.profileId)
        .bind(2, row.playlistId)
        .bind(3, row.contentId)
        .bind(4, name(row.kind))
        .bind(5, row.createdAt)
        .run();
}

std::vector<FavoriteRow> AppDatabase::allFavorites() {
    auto statement = connection_.prepare("SELECT * FROM favorites");
    std::vector<FavoriteRow> rows;
    while (statement.step()) rows.push_back(favoriteRow(statement));
    return rows;
}

std::optional<GuideStatus> AppDatabase::guideStatus(const std::string& playlistId) {
    auto statement = connection_.prepare("SELECT * FROM guideStatus WHERE playlistId = ?1");
    statement.bind(1, playlistId);
    return firstRow<GuideStatus>(statement, guideStatusRow);
}

// Replaces the whole status. A caller that means to change one field must pass the others along
// too, or an absent lastSync, for example, overwrites the stored time with null.
void AppDatabase::putGuideStatus(SqliteConnection& connection, const GuideStatus& status) {
    connection
        .cached("INSERT OR REPLACE INTO guideStatus (playlistId, lastSync, attemptedAt, syncing, error, errorKey) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, status.playlistId)
        .bind(2, status.lastSync)
        .bind(3, status.attemptedAt)
        .bind(4, status.syncing)
        .bind(5, status.error ? std::optional<std::string>(status.error->text) : std::nullopt)
        .bind(6, status.error ? storedKey(*status.error) : std::nullopt)
        .run();
}

// Opens no transaction, like the other put methods here. Outside one, SQLite commits each row
// separately, which makes writing a whole guide very slow.
void AppDatabase::putProgramme(SqliteConnection& connection, const Programme& programme) {
    connection
        .cached("INSERT OR REPLACE INTO programmes (playlistId, channelId, startsAt, endsAt, title, description) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, programme.playlistId)
        .bind(2, programme.channelId)
        .bind(3, programme.startsAt)
        .bind(4, programme.endsAt)
        .bind(5, programme.title)
        .bind(6, programme.description)
        .run();
}

// Looking columns up by name keeps SELECT * valid when a migration adds or reorders columns.
// SQLite has no boolean type, hence the comparison of syncing with 0.
PlaylistRow AppDatabase::playlistRow(const SqliteStatement& row) {
    return PlaylistRow{
        .id = row.text("id"),
        .name = row.text("name"),
        .baseUrl = row.text("baseUrl"),
        .credentials = row.text("credentials"),
        .lastSync = row.optionalInteger("lastSync"),
        .syncing = row.integer("syncing") != 0,
        .error = storedError(row),
        .type = playlistTypeOf(row.optionalText("type")),
    };
}

CategoryRow AppDatabase::categoryRow(const SqliteStatement& row) {
    return CategoryRow{
        .id = row.text("id"),
        .playlistId = row.text("playlistId"),
        .name = row.text("name"),
        .library = libraryFrom(row.text("library")),
        .sortOrder = row.integer("sortOrder"),
    };
}

ItemRow AppDatabase::itemRow(const SqliteStatement& row) {
    // SQLite integers have 64 bits, so the year is narrowed below, and only when present: null
    // stays none rather than becoming year 0.
    auto year = row.optionalInteger("year");
    return ItemRow{
        .id = row.text("id"),
        .playlistId = row.text("playlistId"),
        .categoryId = row.text("categoryId"),
        .library = libraryFrom(row.text("library")),
        .remoteId = row.text("remoteId"),
        .kind = contentKindFrom(row.text("kind")),
        .title = row.text("title"),
        .subtitle = row.text("subtitle"),
        .description = row.text("description"),
        .artworkUrl = row.optionalText("artworkUrl"),
        .extension = row.text("extension"),
        .parentId = row.optionalText("parentId"),
        .sortOrder = row.integer("sortOrder"),
        .detailSync = row.optionalInteger("detailSync"),
        .epgChannelId = row.optionalText("epgChannelId"),
        .added = row.optionalInteger("added"),
        .year = year ? std::optional<int>(static_cast<int>(*year)) : std::nullopt,
        .rating = row.optionalReal("rating"),
        .tmdbId = row.optionalInteger("tmdbId"),
        .genre = row.optionalText("genre"),
        .cast = row.optionalText("cast"),
        .director = row.optionalText("director"),
    };
}

// The spans include from and exclude to, and meet without gaps or overlap. Their rowids may have
// holes or belong to other libraries, so spans of equal width can hold different numbers of rows,
// even none; libraryRows filters by playlist and library again.
std::vector<AppDatabase::RowSpan> AppDatabase::librarySpans(SqliteConnection& connection, std::string_view playlistId,
                                                          Library library, std::size_t spans, long long narrowest) {
    // Two seeks in the library's index, whose entries of one library lie in rowid order. Rowids
    // are cut, not rows: a library is written in one go, so its rowids are mostly dense.
    auto rowidOf = [&](std::string_view sql) -> std::optional<long long> {
        auto statement = connection.prepare(sql);
        statement.bind(1, playlistId).bind(2, name(library));
        if (!statement.step()) return std::nullopt;
        return statement.integer(0);
    };
    const std::optional<long long> first =
        rowidOf("SELECT rowid FROM items WHERE playlistId = ?1 AND library = ?2 ORDER BY rowid LIMIT 1");
    const std::optional<long long> last =
        rowidOf("SELECT rowid FROM items WHERE playlistId = ?1 AND library = ?2 ORDER BY rowid DESC LIMIT 1");
    // No rows in the library means no spans, not one empty span.
    if (!first || !last) return {};
    const long long width = *last - *first + 1;
    // Asking for 0 spans counts as 1, because std::clamp requires its upper bound not to lie below
    // its lower one.
    const long long most = static_cast<long long>(std::max<std::size_t>(spans, 1));
    // Rowids 101 to 1100 give a width of 1000; with narrowest 300 and at most 4 spans, 1000 / 300
    // makes 3. A library narrower than narrowest still gets one span.
    const long long count = std::clamp<long long>(width / std::max<long long>(narrowest, 1), 1, most);
    std::vector<RowSpan> cut;
    cut.reserve(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the remainder and makes each end equal the next
        // start. The example above gives 101 to 434, 434 to 767 and 767 to 1101, the last end
        // being one past the last rowid.
        cut.push_back(RowSpan{.from = *first + width * i / count, .to = *first + width * (i + 1) / count});
    }
    return cut;
}

std::vector<ItemRow> AppDatabase::libraryRows(SqliteConnection& connection, std::string_view playlistId,
                                              Library library, RowSpan span) {
    // Columns by position: the listing reads every top-level row of a library, so it names
    // them once here instead of looking each up by name on every row. No ORDER BY: SQLite would
    // push every whole row through its sorter; the rows are ordered afterwards on two fields.
    // The library's index, named: with the rowid bounds the planner would take the parent index,
    // which holds the top-level rows of every library in the span.
    auto statement = connection.prepare(
        "SELECT id, categoryId, remoteId, kind, title, subtitle, artworkUrl, extension, sortOrder, epgChannelId, "
        "added, year, rating, tmdbId, genre, \"cast\", director FROM items INDEXED BY items_library "
        "WHERE playlistId = ?1 AND library = ?2 AND rowid >= ?3 AND rowid < ?4 AND parentId IS NULL");
    statement.bind(1, playlistId).bind(2, name(library)).bind(3, span.from).bind(4, span.to);
    // One text for the whole call, since the query admits a single playlist.
    const SharedText playlist(playlistId);
    TextPool texts;
    // A library names a few dozen categories and a handful of file types: one text each.
    RepeatedTexts categories;
    RepeatedTexts extensions;
    // A null column stays absent, which keeps it distinct from an empty text.
    auto optionalShared = [&statement, &texts](int column) -> std::optional<SharedText> {
        if (statement.isNull(column)) return std::nullopt;
        return texts.make(statement.textView(column));
    };
    std::vector<ItemRow> read;
    {
        // Room for all at once: growing a vector of 100 000 rows moves every row again and again.
        // Counted from the index alone, so a series library's episodes are counted too; the room
        // they took is given back below.
        auto count = connection.prepare(
            "SELECT COUNT(*) FROM items WHERE playlistId = ?1 AND library = ?2 AND rowid >= ?3 AND rowid < ?4");
        count.bind(1, playlistId).bind(2, name(library)).bind(3, span.from).bind(4, span.to);
        if (count.step()) read.reserve(static_cast<std::size_t>(count.integer(0)));
    }
    // The views point at memory SQLite may reuse on the next step, so each text has to be taken
    // over into a shared text within its own turn of the loop.
    while (statement.step()) {
        // The query leaves out description and detailSync, so they keep their defaults whatever
        // the table holds, and parentId is null by the filter. Writing such a row back with
        // putItem would erase the stored description; item() reads the complete row.
        ItemRow& row = read.emplace_back();
        row.id = texts.make(statement.textView(0));
        row.playlistId = playlist;
        row.categoryId = categories.of(statement.textView(1));
        row.library = library;
        row.remoteId = texts.make(statement.textView(2));
        row.kind = contentKindFrom(statement.textView(3));
        row.title = texts.make(statement.textView(4));
        row.subtitle = texts.make(statement.textView(5));
        row.artworkUrl = optionalShared(6);
        row.extension = extensions.of(statement.textView(7));
        row.sortOrder = statement.integer(8);
        row.epgChannelId = optionalShared(9);
        row.added = statement.optionalInteger(10);
        if (const auto year = statement.optionalInteger(11)) row.year = static_cast<int>(*year);
        row.rating = statement.optionalReal(12);
        row.tmdbId = statement.optionalInteger(13);
        row.genre = optionalShared(14);
        row.cast = optionalShared(15);
        row.director = optionalShared(16);
    }
    // Shrinking may move every row, so it is asked for only when the spare room exceeds half the
    // rows: for 1000 rows a capacity of 1500 stays, 1501 does not.
    if (read.capacity() > read.size() + read.size() / 2) read.shrink_to_fit();
    return read;
}

void AppDatabase::orderLibraryRows(std::vector<ItemRow>& rows) {
    // The id breaks ties, since std::sort does not keep equal elements in their earlier order and
    // the listing could otherwise vary between runs.
    const auto before = [](const ItemRow& x, const ItemRow& y) {
        if (x.sortOrder != y.sortOrder) return x.sortOrder < y.sortOrder;
        return x.id < y.id;
    };
    // An import writes a library in its order, so the rows mostly come that way already.
    if (std::is_sorted(rows.begin(), rows.end(), before)) return;
    // Sorts 4-byte positions instead of the large rows themselves. Sort orders 30, 10, 20 give the
    // positions 1, 2, 0, and each row is then moved once into its place.
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&rows, &before](std::uint32_t a, std::uint32_t b) { return before(rows[a], rows[b]); });
    std::vector<ItemRow> ordered;
    ordered.reserve(rows.size());
    // Moving starts only after the sort, whose comparisons read the rows. Each position occurs
    // once, so no row is taken twice.
    for (const std::uint32_t position : order) ordered.push_back(std::move(rows[position]));
    rows = std::move(ordered);
}

FavoriteRow AppDatabase::favoriteRow(const SqliteStatement& row) {
    return FavoriteRow{
        .profileId = row.text("profileId"),
        .playlistId = row.text("playlistId"),
        .contentId = row.text("contentId"),
        .kind = contentKindFrom(row.text("kind")),
        .createdAt = row.integer("createdAt"),
    };
}

GuideStatus AppDatabase::guideStatusRow(const SqliteStatement& row) {
    return GuideStatus{
        .playlistId = row.text("playlistId"),
        .lastSync = row.optionalInteger("lastSync"),
        .attemptedAt = row.optionalInteger("attemptedAt"),
        .syncing = row.integer("syncing") != 0,
        .error = storedError(row),
    };
}

Programme AppDatabase::programmeRow(const SqliteStatement& row) {
    return Programme{
        .playlistId = row.text("playlistId"),
        .channelId = row.text("channelId"),
        .startsAt = row.integer("startsAt"),
        .endsAt = row.integer("endsAt"),
        .title = row.text("title"),
        .description = row.text("description"),
    };
}

// The error column alone decides whether there is a failure; errorKey is ignored when error is
// null. Both columns must be in the query, because the playlist and guide mappers call this for
// their rows.
std::optional<UserMessage> AppDatabase::storedError(const SqliteStatement& row) {
    auto text = row.optionalText("error");
    if (!text) return std::nullopt;
    return storedMessage(std::move(*text), row.optionalText("errorKey"));
}

// The kind is read back from the text putProgress wrote with name(), the same text progress()
// searches by, so the conversions in both directions have to agree.
PlaybackProgress AppDatabase::progressRow(const SqliteStatement& row) {
    return PlaybackProgress{
        .profileId = row.text("profileId"),
        .playlistId = row.text("playlistId"),
        .contentId = row.text("contentId"),
        .kind = contentKindFrom(row.text("kind")),
        .positionMs = row.integer("positionMs"),
        .durationMs = row.integer("durationMs"),
        .updatedAt = row.integer("updatedAt"),
    };
}

}  // namespace zuno
