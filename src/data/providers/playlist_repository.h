#pragma once

// PlaylistRepository: the playlists and their imported catalogs. It adds a playlist after
// checking the account, imports its three libraries with progress reports and cancellation,
// refreshes stale catalogs, edits, clears and deletes playlists, loads one title's details on
// demand, resolves stream addresses for playback, and hands playlists to and from the sync
// engine. The only writer of the playlists, categories and items tables; others read catalog
// rows through it. Runs on the main loop; the bulk catalog writes run on its CatalogWriter.
//
// Failures: ValidationError for form input, ProviderException for provider and storage
// failures of an import (their messages are user text).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "base/clock.h"
#include "base/mutex.h"
#include "base/task.h"
#include "data/catalog/sort_options.h"
#include "data/providers/catalog_writer.h"
#include "data/providers/credentials.h"
#include "data/providers/playlist_input.h"
#include "data/records/catalog.h"

namespace zuno {

class AppDatabase;
class CredentialCipher;
class M3uClient;
class M3uStore;
class ProviderException;
class SyncJournal;
class ProviderClient;

class PlaylistRepository {
public:
    using ProgressCallback = std::function<void(const PlaylistImportProgress&)>;
    // Removes every download of a playlist (the download repository's, given at start-up).
    using DownloadRemoval = std::function<Task<void>(std::string playlistId)>;

    static constexpr long long staleMs = 86400000;

    // Everything given must outlive the repository and every task it returned. Gives the M3U
    // client its sealed snapshot store.
    PlaylistRepository(AppDatabase& database, CredentialCipher& cipher, ProviderClient& xtream, M3uClient& m3u,
                       Clock& clock);
    ~PlaylistRepository();
    PlaylistRepository(const PlaylistRepository&) = delete;
    PlaylistRepository& operator=(const PlaylistRepository&) = delete;

    // Starts as the journal that records nothing; the sync engine replaces it.
    void setJournal(SyncJournal& journal) { journal_ = &journal; }
    void setDownloadRemoval(DownloadRemoval removal) { removeDownloads_ = std::move(removal); }
    // The one writer thread of bulk catalog and guide writes; the guide repository shares it so
    // that the two never wait on each other's write lock.
    CatalogWriter& writer() noexcept { return writer_; }

    // Every playlist, by name without regard to case.
    Task<std::vector<Playlist>> playlists();

    // Checks the account, stores the playlist and imports its catalog; returns the new id. A
    // ProviderException of the import is not raised (the playlist stays with its error).
    Task<std::string> add(PlaylistInput input, ProgressCallback onProgress = {});
    // The edit form of a playlist; ProviderException "This playlist has been removed." when gone.
    Task<PlaylistInput> editable(std::string id);
    // Saves an edit; returns whether the connection details changed (then refresh the catalog).
    Task<bool> update(std::string id, PlaylistInput input);
    // Deletes the playlist with its catalog, guide, progress, favourites, meta keys and downloads.
    Task<void> remove(std::string id, bool journal = true);

    // Imports now; without `force`, catalogs younger than 24 hours are left alone.
    Task<void> sync(std::string id, bool force, ProgressCallback onProgress = {});
    // Cancels every running import of the playlist (they fail with "Refresh cancelled.").
    void cancelSync(const std::string& id);
    // Cancels, then drops the imported catalog and guide but keeps the playlist.
    Task<void> clearSaved(std::string id);
    // Imports every playlist whose catalog is 24 hours old or older, or lacks the sort fields.
    Task<void> refreshStale();

    // None when the playlist does not exist; else its categories with their title counts.
    Task<std::optional<std::vector<Category>>> categories(std::string id, Library library);
    // The library's top-level items ordered by sort order, then id; cached until items change.
    Task<std::shared_ptr<const std::vector<ItemRow>>> librarySummaries(std::string id, Library library);
    // The same rows with their list items, from the same cache. Callers that ask while the
    // library is being read share that one read.
    Task<std::shared_ptr<const LibraryListing>> libraryListing(std::string id, Library library);
    // The positions of `titles`' rows (a listing of the playlist's library) in the order of
    // `sort`, made off the loop the first time a list asks for that sort, then kept while the
    // listing is the library's.
    Task<std::shared_ptr<const std::vector<std::uint32_t>>> titleOrder(std::string id, Library library,
                                                                        std::shared_ptr<const LibraryListing> titles,
                                                                        TitleSort sort);
    Task<SortAvailability> sortAvailability(std::string id, Library library);
    // A series' episodes by sort order, then title; none for an empty parent id.
    Task<std::vector<CatalogItem>> episodes(std::string parentId);
    Task<std::optional<CatalogItem>> item(std::string id);
    // Fetches plot, episodes and TMDB id of one title (at most once a day unless `force`).
    Task<void> loadDetails(CatalogItem item, bool force);
    // The item with its stream address set.
    Task<CatalogItem> resolvePlayback(CatalogItem item);
    // ProviderException "Credentials could not be unlocked. …" when the login does not open.
    Task<Credentials> readCredentials(PlaylistRow row);

    // None for a missing row, a file playlist or a login that does not open.
    Task<std::optional<SyncDetails>> syncDetails(std::string id);
    // Applies a synchronised playlist without journalling it.
    Task<RemoteResult> applyRemote(std::string id, SyncDetails details);

private:
    struct ImportRun;
    struct ImportState;

    Task<void> syncCatalog(std::string id, bool force, bool validated, ProgressCallback onProgress);
    Task<void> syncLocked(std::string id, bool force, bool validated, ProgressCallback onProgress,
                          std::shared_ptr<ImportRun> run);
    Task<void> importLibraries(PlaylistRow row, bool validated, std::shared_ptr<ImportRun> run,
                               std::shared_ptr<ImportState> state);
    // Runs a provider step unless the run is cancelled first.
    template <typename T>
    Task<T> raced(std::shared_ptr<ImportRun> run, Task<T> step);
    void report(const std::shared_ptr<ImportState>& state, ImportStage stage,
                const ProviderException* failure = nullptr);
    ProviderClient& clientFor(PlaylistType type);

    Task<bool> updateLocked(std::string id, PlaylistInput input);
    Task<void> removeLocked(std::string id, bool journal);
    Task<void> clearLocked(std::string id);
    Task<void> detailsLocked(std::string id, bool force);
    Task<RemoteResult> applyRemoteLocked(std::string id, SyncDetails details);
    Task<void> resetStaleMarks();
    // Stores a file playlist's sealed text and its row in one transaction, so that neither is
    // ever kept without the other.
    Task<void> storeWithFile(PlaylistRow row, std::shared_ptr<const std::string> sealedText);
    Task<std::optional<Credentials>> openCredentials(std::string sealed);
    void emptySummaries();
    Task<std::shared_ptr<const LibraryListing>> readListing(std::string id, Library library);
    Task<std::shared_ptr<const std::vector<std::uint32_t>>> readTitleOrder(std::shared_ptr<const LibraryListing> titles,
                                                                            TitleSort sort);

    AppDatabase& database_;
    CredentialCipher& cipher_;
    ProviderClient& xtream_;
    M3uClient& m3u_;
    Clock& clock_;
    KeyedMutex playlistLocks_;
    Mutex repositoryLock_;
    SyncJournal* journal_;
    DownloadRemoval removeDownloads_;
    std::shared_ptr<SealedMetaM3uStore> m3uStore_;
    bool staleMarksReset_ = false;
    // "{playlistId}|{library}" → top-level rows; `summariesGeneration_` drops loads that raced
    // with a change.
    std::map<std::string, std::shared_ptr<const LibraryListing>> summaries_;
    unsigned long long summariesGeneration_ = 0;
    // A title order and the listing it was made for, by listing and sort.
    struct TitleOrder {
        std::weak_ptr<const LibraryListing> titles;
        std::shared_ptr<const std::vector<std::uint32_t>> order;
    };
    std::map<std::pair<const LibraryListing*, TitleSort>, TitleOrder> titleOrders_;
    // One read of a library (or one order of it) at a time, so that callers asking at once share it.
    KeyedMutex listingLocks_;
    std::map<std::string, std::vector<std::shared_ptr<ImportRun>>> cancelCallbacks_;
    std::function<void()> unsubscribe_;
    CatalogWriter writer_;  // last: its thread finishes before the members above go away
};

}  // namespace zuno
