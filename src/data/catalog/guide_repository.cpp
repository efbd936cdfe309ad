/*
 * Keeps the stored programme guide of the playlists up to date and reads it back by channel. A
 * sync marks the playlist as syncing, downloads the guide by the playlist's type, then replaces
 * its programmes and status in one transaction; on failure it stores only a new status, and the
 * old programmes stay. Syncs and the repair of leftover marks run one at a time under a shared
 * lock. Writes go through the catalog writer and are followed by a change notice, while reads use
 * the database directly.
 */
#include "data/catalog/guide_repository.h"

#include <exception>
#include <memory>
#include <utility>

#include "data/catalog/xmltv_client.h"
#include "data/catalog/xmltv_parser.h"
#include "data/providers/catalog_writer.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/provider_client.h"
#include "data/records/error_text.h"
#include "data/storage/app_database.h"

namespace zuno {

namespace {

constexpr std::size_t maximumGuideUrls = 2;

// The row under this key records that the playlist's channels have been mapped. Changing the
// prefix makes every Xtream playlist map its channels again at its next sync.
std::string mappingKey(const std::string& playlistId) { return "guide-mapping-v3:" + playlistId; }

// Asked inside the write transactions, because the playlist may be deleted while a download runs
// and must not get rows afterwards.
bool playlistExists(SqliteConnection& db, const std::string& playlistId) {
    auto statement = db.prepare("SELECT 1 FROM playlists WHERE id = ?1");
    statement.bind(1, playlistId);
    return statement.step();
}

}  // namespace

GuideRepository::GuideRepository(AppDatabase& database, CredentialCipher& cipher, XmlTvClient& xmltv,
                                 ProviderClient& xtream, M3uClient& m3u, CatalogWriter& writer, Clock& clock)
    : database_(database), cipher_(cipher), xmltv_(xmltv), xtream_(xtream), m3u_(m3u), writer_(writer), clock_(clock) {}

// The closure owns the playlist id, since the lock may run it long after this call has returned.
Task<void> GuideRepository::sync(std::string playlistId, bool force) {
    return lock_.withLock([this, playlistId = std::move(playlistId), force] { return syncLocked(playlistId, force); });
}

Task<void> GuideRepository::refreshStale() {
    // Closures and records in these coroutines are named locals, never braced temporaries:
    // GCC 12 relocates such temporaries bytewise and would free what they hold twice.
    auto repair = [this] { return repairLocked(); };
    co_await lock_.withLock(std::move(repair));
    // The lock is taken anew for each playlist, so another sync can come in between. A playlist
    // deleted meanwhile is skipped by syncLocked.
    for (const PlaylistRow& row : database_.allPlaylists()) co_await sync(row.id, false);
}

// Clears the syncing marks that an earlier run left behind when it ended in the middle of a sync.
// It must hold the lock, or it would clear the mark of a sync that is running. The flag is set
// before the write, so this is tried once per repository.
Task<void> GuideRepository::repairLocked() {
    if (repaired_) co_return;
    repaired_ = true;
    auto clearMarks = [](SqliteConnection& db) {
        db.prepare("UPDATE guideStatus SET syncing = 0 WHERE syncing != 0").run();
    };
    co_await writer_.transaction(std::move(clearMarks));
    database_.changes().notify({Store::guideStatus});
}

bool GuideRepository::hasLiveChannels(const std::string& playlistId) {
    auto statement = database_.connection().prepare(
        "SELECT 1 FROM items WHERE playlistId = ?1 AND library = 'LIVE' AND parentId IS NULL LIMIT 1");
    statement.bind(1, playlistId);
    return statement.step();
}

// The status is shared with the closure through a pointer, so both the closure and this coroutine
// can be suspended or moved without copying it.
Task<void> GuideRepository::storeStatus(GuideStatus status) {
    auto shared = std::make_shared<const GuideStatus>(std::move(status));
    auto store = [shared](SqliteConnection& db) {
        if (playlistExists(db, shared->playlistId)) AppDatabase::putGuideStatus(db, *shared);
    };
    co_await writer_.transaction(std::move(store));
    database_.changes().notify({Store::guideStatus});
}

// Must run under lock_. The early returns come before the first write, so a playlist that is gone,
// has no live channels or is not yet due keeps its status as it was.
Task<void> GuideRepository::syncLocked(std::string playlistId, bool force) {
    const std::optional<PlaylistRow> row = database_.playlist(playlistId);
    if (!row) co_return;
    GuideStatus old;
    old.playlistId = playlistId;
    if (std::optional<GuideStatus> stored = database_.guideStatus(playlistId)) old = std::move(*stored);
    if (!hasLiveChannels(playlistId)) co_return;
    const long long now = clock_.nowMs();
    // Without force, the last attempt counts and not the last success; whether it left an error
    // selects the wait. A playlist never attempted is synced at once.
    if (!force && old.attemptedAt) {
        const long long wait = old.error ? retryAfterFailureMs : refreshAfterSuccessMs;
        if (now - *old.attemptedAt < wait) co_return;
    }
    // Copied from the old status, so the last sync and any earlier error remain readable while the
    // download runs.
    GuideStatus syncing = old;
    syncing.syncing = true;
    co_await storeStatus(syncing);

    // C++ does not allow co_await inside a catch block, so the flag carries the failure out to
    // where the status can be stored.
    bool failed = false;
    try {
        const Credentials credentials = co_await cipher_.decrypt(row->credentials);
        std::vector<Programme> programmes;
        if (row->type == PlaylistType::xtream) {
            // Mapping comes first and is done once. If it fails, the sync fails and tries it again
            // next time; if only the download fails, the mapping stays.
            if (!database_.getMeta(mappingKey(playlistId))) {
                co_await mapGuideChannels(playlistId, row->baseUrl, credentials);
            }
            programmes = co_await xmltv_.download(playlistId, row->baseUrl, credentials, clock_.nowMs());
        } else {
            programmes = co_await m3uGuide(playlistId, credentials, clock_.nowMs());
        }
        struct Import {
            std::vector<Programme> programmes;
            GuideStatus status;
            bool stored = false;
        };
        const long long done = clock_.nowMs();
        // Shared by the closure and this coroutine: the closure takes the programmes from it and
        // reports through stored whether the playlist still existed. Its status is a new one, so
        // an earlier error is not carried over.
        auto import = std::make_shared<Import>();
        import->programmes = std::move(programmes);
        import->status.playlistId = playlistId;
        import->status.lastSync = import->status.attemptedAt = done;
        auto replace = [import](SqliteConnection& db) {
            if (!playlistExists(db, import->status.playlistId)) return;
            // Deleting and inserting belong to the same transaction, so the old guide is not lost
            // without the new one being in place.
            db.prepare("DELETE FROM programmes WHERE playlistId = ?1").bind(1, import->status.playlistId).run();
            for (const Programme& programme : import->programmes) AppDatabase::putProgramme(db, programme);
            AppDatabase::putGuideStatus(db, import->status);
            import->stored = true;
            import->programmes = {};  // freed here, off the loop
        };
        co_await writer_.transaction(std::move(replace));
        if (import->stored) database_.changes().notify({Store::programmes, Store::guideStatus});
    } catch (...) {
        failed = true;
    }
    if (!failed) co_return;
    // Starts from the old status, so the time of the last successful sync survives. The new
    // attempt time starts the shorter or longer wait chosen for failures.
    GuideStatus failure = old;
    failure.attemptedAt = clock_.nowMs();
    failure.syncing = false;
    failure.error = UserMessage(errorText::guideFallback);
    try {
        co_await storeStatus(std::move(failure));
    } catch (...) {
        // The database itself failed; the status keeps its syncing mark until the next start
        // repairs it, and nothing is raised to the caller.
    }
}

// Fetches the live channels from the provider and copies their guide channel ids onto the stored
// items. Items that are not stored are unaffected, as the update inserts nothing.
Task<void> GuideRepository::mapGuideChannels(std::string playlistId, std::string baseUrl, Credentials credentials) {
    auto live = std::make_shared<LibrarySnapshot>(
        co_await xtream_.library(playlistId, std::move(baseUrl), std::move(credentials), Library::LIVE));
    auto key = std::make_shared<const std::string>(mappingKey(playlistId));
    auto map = [live, key](SqliteConnection& db) {
        // COALESCE keeps the stored id when the provider gives none.
        auto update = db.prepare("UPDATE items SET epgChannelId = COALESCE(?2, epgChannelId) WHERE id = ?1");
        for (const ItemRow& item : live->items) {
            update.bind(1, std::string_view(item.id));
            if (item.epgChannelId) {
                update.bind(2, std::string_view(*item.epgChannelId));
            } else {
                // SQLite's own reset keeps bound values, so without this the previous channel's id
                // could be written to this item.
                update.bindNull(2);
            }
            update.run();
            update.reset();
        }
        // Written together with the ids, so the mark cannot exist without the mapping it stands
        // for.
        db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?1, 'yes')").bind(1, *key).run();
    };
    co_await writer_.transaction(std::move(map));
    database_.changes().notify({Store::items, Store::meta});
}

// Joins the guides of the first two addresses. If one fails and the other yields programmes, those
// are returned; if nothing was collected and at least one failed, the last failure is raised. With
// no addresses the result is empty and counts as success.
Task<std::vector<Programme>> GuideRepository::m3uGuide(std::string playlistId, Credentials credentials,
                                                       long long nowMs) {
    std::vector<std::string> urls = co_await m3u_.guideUrls(playlistId, std::move(credentials));
    if (urls.size() > maximumGuideUrls) urls.resize(maximumGuideUrls);
    std::vector<Programme> collected;
    std::exception_ptr lastFailure;
    for (std::string& url : urls) {
        try {
            std::vector<Programme> programmes = co_await xmltv_.downloadFrom(playlistId, std::move(url), nowMs);
            collected.insert(collected.end(), std::make_move_iterator(programmes.begin()),
                             std::make_move_iterator(programmes.end()));
        } catch (...) {
            lastFailure = std::current_exception();
        }
    }
    if (!collected.empty() || !lastFailure) co_return collected;
    std::rethrow_exception(lastFailure);
}

// Selects by overlap: a programme that began before the window but ends inside it is included. If
// the past window were two hours, at 12:00 one from 9:30 to 10:30 would count and one ending at
// 10:00 would not.
std::map<std::string, std::vector<Programme>> GuideRepository::programmes(const std::string& playlistId) {
    const long long now = clock_.nowMs();
    auto statement = database_.connection().prepare(
        "SELECT * FROM programmes WHERE playlistId = ?1 AND endsAt > ?2 AND startsAt < ?3 ORDER BY startsAt");
    statement.bind(1, playlistId)
        .bind(2, now - XmlTvParser::pastWindowMs)
        .bind(3, now + XmlTvParser::futureWindowMs);
    std::map<std::string, std::vector<Programme>> byChannel;
    while (statement.step()) {
        Programme programme = AppDatabase::programmeRow(statement);
        // Rows arrive by start time, so each channel's list is in that order too. A channel
        // without programmes has no entry.
        byChannel[programme.channelId].push_back(std::move(programme));
    }
    return byChannel;
}

std::optional<GuideStatus> GuideRepository::status(const std::string& playlistId) {
    return database_.guideStatus(playlistId);
}

}  // namespace zuno
