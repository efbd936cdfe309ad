// The catalog import of PlaylistRepository: one run per call, under the playlist's keyed
// mutex, every provider step raced against the run's cancel signal, each library written by
// the catalog writer in one transaction.

#include <array>
#include <exception>
#include <utility>

#include "data/providers/playlist_repository.h"
#include "data/providers/playlist_texts.h"
#include "data/providers/provider_exception.h"
#include "data/providers/provider_client.h"
#include "data/storage/app_database.h"
#include "data/storage/sqlite_connection.h"

namespace zuno {

namespace {

// Libraries are fetched, stored and reported in this order, so a failure that ends the run during
// MOVIES leaves LIVE already stored.
constexpr std::array<Library, 3> importOrder{Library::LIVE, Library::MOVIES, Library::SERIES};

}  // namespace

// One running import: what cancelSync reaches.
struct PlaylistRepository::ImportRun {
    CancelSignal signal;
    // Set by cancelSync even while the run still waits for the playlist lock; syncLocked looks at
    // it once the lock is held.
    bool cancelled = false;
    // Set when the run has ended, after which cancelSync no longer fires its signal.
    bool done = false;
};

// What the progress reports of one run carry.
struct PlaylistRepository::ImportState {
    ProgressCallback onProgress;
    std::string name;
    std::string id;
    // Set ahead of each library and not cleared afterwards, so a FAILED or COMPLETE report still
    // names the last one tried; empty if the run failed before the first library.
    std::optional<Library> library;
    std::vector<Library> completed;
    long long items = 0;
};

// Turns a CancelledError into the provider cancellation that syncLocked and importLibraries
// handle; other exceptions of the step pass through. An optional cannot hold void, so a bool takes
// the place of the result for such steps.
template <typename T>
Task<T> PlaylistRepository::raced(std::shared_ptr<ImportRun> run, Task<T> step) {
    bool cancelled = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await raceCancel(run->signal, std::move(step));
            result = true;
        } else {
            result.emplace(co_await raceCancel(run->signal, std::move(step)));
        }
    } catch (const CancelledError&) {
        cancelled = true;
    }
    if (cancelled) throw ProviderException::cancellation(refreshCancelledText);
    if constexpr (!std::is_void_v<T>) co_return std::move(*result);
}

// Each report copies the whole state, so a callback needs no earlier report to make sense of it;
// failure is null except for FAILED.
void PlaylistRepository::report(const std::shared_ptr<ImportState>& state, ImportStage stage,
                                const ProviderException* failure) {
    if (!state->onProgress) return;
    PlaylistImportProgress progress{
        .playlistName = state->name,
        .playlistId = state->id,
        .stage = stage,
        .library = state->library,
        .completed = state->completed,
        .items = state->items,
    };
    if (failure) {
        progress.error = failure->userMessage();
        progress.retryAt = failure->retryAt();
        progress.cancelled = failure->cancelled();
    }
    state->onProgress(progress);
}

Task<void> PlaylistRepository::sync(std::string id, bool force, ProgressCallback onProgress) {
    return syncCatalog(std::move(id), force, false, std::move(onProgress));
}

void PlaylistRepository::cancelSync(const std::string& id) {
    auto found = cancelCallbacks_.find(id);
    if (found == cancelCallbacks_.end()) return;
    // The copy keeps the runs alive and the loop valid if cancelling lets a run end and erase
    // itself from the list in the map.
    const std::vector<std::shared_ptr<ImportRun>> runs = found->second;
    for (const auto& run : runs) {
        run->cancelled = true;
        if (!run->done) run->signal.cancel();
    }
}

Task<void> PlaylistRepository::syncCatalog(std::string id, bool force, bool validated, ProgressCallback onProgress) {
    auto run = std::make_shared<ImportRun>();
    // Registered before the lock is requested, so a run still queued behind another one can be
    // cancelled too.
    cancelCallbacks_[id].push_back(run);
    std::exception_ptr failure;
    try {
        // A named action and task: GCC 12 destroys temporaries of a co_await expression twice.
        auto action = [this, id, force, validated, onProgress = std::move(onProgress), run] {
            return syncLocked(id, force, validated, onProgress, run);
        };
        Task<void> locked = playlistLocks_.withLock(id, std::move(action));
        co_await std::move(locked);
    } catch (...) {
        // Held back until the run is unregistered below, which has to happen on success and
        // failure alike.
        failure = std::current_exception();
    }
    run->done = true;
    if (auto found = cancelCallbacks_.find(id); found != cancelCallbacks_.end()) {
        // Other runs for the same id may still be queued, so only this one leaves; the map entry
        // goes with the last of them.
        std::erase(found->second, run);
        if (found->second.empty()) cancelCallbacks_.erase(found);
    }
    if (failure) std::rethrow_exception(failure);
}

Task<void> PlaylistRepository::syncLocked(std::string id, bool force, bool validated, ProgressCallback onProgress,
                                          std::shared_ptr<ImportRun> run) {
    std::optional<PlaylistRow> row = database_.playlist(id);
    // The playlist may have been removed while this run waited for the lock; that ends it without
    // an error.
    if (!row) co_return;
    // Cancelled while queued: the row gets the cancel text, but no progress report is sent because
    // no import has begun.
    if (run->cancelled) {
        row->error = UserMessage(refreshCancelledText);
        row->syncing = false;
        database_.putPlaylist(*row);
        database_.changes().notify({Store::playlists});
        throw ProviderException::cancellation(refreshCancelledText);
    }
    // Tested under the lock: of two unforced runs queued together, the second finds the lastSync
    // the first has just written and ends without a request or a report.
    if (!force && row->lastSync && clock_.nowMs() - *row->lastSync < staleMs) co_return;
    row->syncing = true;
    row->error.reset();
    database_.putPlaylist(*row);
    database_.changes().notify({Store::playlists});

    auto state = std::make_shared<ImportState>();
    state->onProgress = std::move(onProgress);
    state->name = row->name;
    state->id = id;
    std::optional<ProviderException> failure;
    try {
        co_await importLibraries(*row, validated, run, state);
    } catch (const ProviderException& error) {
        failure = error;
    } catch (...) {
        // Anything that is not a provider failure is wrapped, with its cause, so that callers such
        // as add and refreshStale need to catch only ProviderException.
        failure = ProviderException(localCatalogText, {.cause = std::current_exception()});
    }
    if (!failure) co_return;
    // Read again because the copy taken before the import may be out of date; nothing is written
    // if the row is gone.
    if (std::optional<PlaylistRow> current = database_.playlist(id)) {
        current->syncing = false;
        current->error = failure->userMessage();
        database_.putPlaylist(*current);
        database_.changes().notify({Store::playlists});
    }
    report(state, ImportStage::FAILED, &*failure);
    throw *failure;
}

Task<void> PlaylistRepository::importLibraries(PlaylistRow row, bool validated, std::shared_ptr<ImportRun> run,
                                               std::shared_ptr<ImportState> state) {
    Credentials credentials = co_await readCredentials(row);
    ProviderClient& client = clientFor(row.type);
    if (!validated) {
        // For M3U playlists the password field holds the link, or the file name for a playlist
        // made from a file.
        if (row.type != PlaylistType::xtream) m3u_.forget(credentials.password, row.id);
        co_await raced(run, client.validate(row.baseUrl, credentials, row.id));
    }
    std::vector<Library> skipped;
    bool retryable = false;
    std::optional<ProviderException> lastFailure;
    for (const Library library : importOrder) {
        state->library = library;
        report(state, ImportStage::IMPORTING);
        std::optional<LibrarySnapshot> snapshot;
        try {
            snapshot = co_await raced(run, client.library(row.id, row.baseUrl, credentials, library));
        } catch (const ProviderException& error) {
            // These failures end the run at once; libraries stored before them stay. Any other
            // failure costs only its own library.
            if (error.providerWide() || error.cancelled()) throw;
            skipped.push_back(library);
            // One retryable failure makes the whole result retryable: if LIVE fails retryably and
            // SERIES does not, the final error names both, quotes the SERIES message and is
            // retryable.
            retryable = retryable || error.retryable();
            lastFailure = error;
        }
        if (!snapshot) continue;
        // The write is not raced against the signal, so a cancel arriving now does not interrupt
        // it.
        const long long stored = co_await writer_.storeLibrary(row.id, library, std::move(*snapshot));
        // Must come before the notification, so that listeners who read again do not get the old
        // lists.
        emptySummaries();
        database_.changes().notify({Store::items, Store::categories, Store::meta});
        state->completed.push_back(library);
        state->items += stored;
        report(state, ImportStage::IMPORTING);
    }
    if (!skipped.empty()) {
        // Thrown before lastSync is stamped, so a partial import does not count as a fresh one.
        throw ProviderException(librariesFailedMessage(skipped, lastFailure->userMessage()), {.retryable = retryable});
    }
    std::optional<PlaylistRow> current = database_.playlist(row.id);
    if (current) {
        current->syncing = false;
        current->lastSync = clock_.nowMs();
        current->error.reset();
        database_.putPlaylist(*current);
    }
    // Marks that a full import has filled the sort fields; refreshStale forces an import for a
    // playlist without it.
    database_.putMeta(sortFieldsKey(row.id), "yes");
    database_.changes().notify({Store::playlists});
    report(state, ImportStage::COMPLETE);
}

Task<void> PlaylistRepository::refreshStale() {
    Task<void> reset = repositoryLock_.withLock([this] { return resetStaleMarks(); });
    co_await std::move(reset);
    for (const PlaylistRow& row : database_.allPlaylists()) {
        const bool fieldsKnown = database_.getMeta(sortFieldsKey(row.id)).has_value();
        if (row.lastSync && clock_.nowMs() - *row.lastSync < staleMs && fieldsKnown) continue;
        try {
            // Without the sort-field mark the run is forced, since syncLocked would otherwise turn
            // away a playlist whose lastSync is still fresh.
            co_await syncCatalog(row.id, !fieldsKnown, false, {});
        } catch (const ProviderException&) {
            // Shown on the playlist's row; the other playlists still refresh.
        }
    }
}

Task<void> PlaylistRepository::resetStaleMarks() {
    if (staleMarksReset_) co_return;
    staleMarksReset_ = true;
    for (PlaylistRow row : database_.allPlaylists()) {
        if (!row.syncing) continue;
        row.syncing = false;
        database_.putPlaylist(row);
    }
    // Sealed playlist texts and snapshots whose playlist is gone (left by a stop between the
    // two writes of earlier versions); they can be tens of megabytes each.
    auto sweep = [](SqliteConnection& connection) {
        for (const char* prefix : {"m3u-file:", "m3u:"}) {
            const std::string start(prefix);
            // The key range selects a prefix and substr cuts the playlist id out: "m3u-file:" has
            // 9 characters, so the id starts at 10. The "m3u:" range does not reach "m3u-file:"
            // keys, because "-" sorts before ":".
            connection.prepare("DELETE FROM meta WHERE key >= ?1 AND key < ?2 AND "
                               "substr(key, length(?1) + 1) NOT IN (SELECT id FROM playlists)")
                .bind(1, start)
                .bind(2, start + "\xEF\xBF\xBF")
                .run();
        }
    };
    co_await writer_.transaction(std::move(sweep));
    database_.changes().notify({Store::playlists});
}

}  // namespace zuno
