#pragma once

// AppModel: the one observable state of the interface and every user action. Screens draw from
// state() and call the actions; the model calls the repositories and stores of Services and
// listens to the change bus, the profiles, the sync engine and the download queue. Every change
// goes through the core's set(); listeners hear once per loop turn which slices changed, and
// nothing when no slice did. Actions return at once; their asynchronous work runs in the model's own task
// scope and reports through the state. Main loop only. Split over several files by concern:
// app_model.cpp (state, loading, start-up, profiles, settings, store reactions),
// app_model_routes.cpp, app_model_browse.cpp, app_model_playback.cpp, app_model_playlists.cpp.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/event_loop.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "data/catalog/browsing_repository.h"
#include "data/storage/change_bus.h"
#include "state/app_model_state.h"
#include "state/latest_request.h"
#include "state/model_core.h"
#include "state/model_timer.h"
#include "state/recent_cache.h"

namespace zuno {

class Services;

struct AppModelOptions {
    // The language of the device, which a profile without a stored language follows.
    std::string deviceLanguage = "en";
    // Switches the interface to a language and returns the code now in use; the window layer
    // gives its own (the model cannot reach the string tables). None: the code is only recorded.
    std::function<std::string(std::string_view)> applyLanguage;
};

class AppModel {
public:
    using Listener = ModelCore::Listener;

    static constexpr long long clockTickMs = 30000;
    static constexpr long long homeUndoMs = 5000;
    static constexpr long long resumeRewindMs = 10000;

    // `services` must outlive the model.
    explicit AppModel(Services& services, AppModelOptions options = {});
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    const AppState& state() const noexcept { return core_.state(); }

    // Listeners run on a later loop turn than the changes they report, once per turn, and are
    // told which slices changed.
    unsigned long long addListener(Listener listener);
    void removeListener(unsigned long long id);

    // --- Start-up -------------------------------------------------------------------------
    // Subscribes to the change bus, the profiles, the download queue (and the sync engine),
    // reads profiles and progress, loads the playlists, starts the 30-second clock and the
    // background work. Completes once the playlists are applied.
    Task<void> start();
    // The start-up screen's retry: reads profiles again while they are still loading, else the
    // playlists.
    void retryStartup();

    // --- Derived values --------------------------------------------------------------------
    std::optional<Profile> activeProfile() const;
    bool insideProfile() const;
    std::vector<PlaybackProgress> profileProgress() const;
    bool disclaimerAccepted() const;
    PosterSize posterSize() const;
    std::vector<Download> pendingDownloads() const;
    std::optional<Playlist> selectedPlaylist() const;

    // --- Navigation --------------------------------------------------------------------------
    void back();
    void goHome();
    void goProfiles();
    void showHome();
    void showPlaylists();
    void showProfiles();
    void showSettings();
    void showSync();
    void showAbout();
    void showDownloads();
    void selectDownloadTab(DownloadTab tab);
    void openOfflineSeries(std::string key);
    void dismissError();

    // Leave guards of screens with unsaved input; the back check of the window reads them.
    unsigned long long registerLeaveGuard();
    void setLeaveGuardDirty(unsigned long long guard, bool dirty);
    void unregisterLeaveGuard(unsigned long long guard);
    void setReturnFocus(std::string screenKey, std::optional<std::string> controlKey);

    // --- Profiles and per-profile settings ------------------------------------------------
    void selectProfile(const Profile& profile);
    void editProfile(std::optional<Profile> profile);
    void saveProfile(std::string name, int avatar);
    void deleteProfile();
    void saveLanguage(std::optional<std::string> code);
    void savePosterSize(PosterSize size);
    void savePlaybackPreferences(PlaybackPreferences preferences);
    void saveSort(Library library, LibrarySort sort);
    void saveSorts(SortPreferences sorts);
    void acceptDisclaimer();

    // --- Browser ----------------------------------------------------------------------------
    void selectLibrary(Library library);
    void filterCategory(std::optional<std::string> categoryId);
    void search(std::string text);
    void showFavorites();
    void showHistory();
    void selectCategoryItem(const CatalogItem& item, int index);
    void browseActivePlaylist();
    void retryBrowse();
    // A forced guide refresh of the browsed playlist; its status comes back through the bus.
    void refreshGuide();

    // --- Detail -------------------------------------------------------------------------------
    void selectEpisode(const CatalogItem& episode);
    // Fills the detail page of `item` (the selected item when none).
    void refreshDetails(std::optional<CatalogItem> item = std::nullopt, bool force = false);

    // --- People pages -------------------------------------------------------------------------
    void openPerson(const MediaCredit& credit);
    void loadPerson();
    // A title chosen on a person page or in a row of the detail page.
    void selectLinkedTitle(const CatalogItem& title);
    void selectPersonTitle(const FilmographyTitle& entry);

    // --- Search screen ----------------------------------------------------------------------
    static constexpr long long searchDelayMs = 120;
    static constexpr long long peopleSearchDelayMs = 400;
    static constexpr std::size_t detailCacheSize = 30;
    void showSearch();
    void setSearchQuery(std::string query);
    void openSearchItem(const CatalogItem& item);
    void openSearchCategory(const Category& category);
    void openSearchPerson(const PersonResult& result);
    // The metadata server is configured, so people can be searched.
    bool peopleSearchEnabled() const;
    // People are searched for the current query: people search is enabled and the trimmed
    // query is longer than two characters (UTF-16 units). The one count the screen goes by.
    bool peopleSearchApplies() const;
    // Runs the people search for the current query again (after a failure); ignored when people
    // search does not apply.
    void retryPeopleSearch();

    // --- Playback ---------------------------------------------------------------------------
    void play(long long positionMs);
    void playEpisode(const CatalogItem& episode, long long positionMs = 0);
    void playNextEpisode();
    void playPreviousEpisode();
    void playDownload(const Download& download, std::optional<long long> positionMs = std::nullopt);
    bool canChangeChannel() const;
    void changeChannel(int step);
    void saveProgress(PlaybackProgress progress);
    // The stream address of `item` (for the live preview); raises ProviderException.
    Task<std::string> resolveStream(CatalogItem item);
    // The playlist whose channel the live preview loads or plays (none when it plays nothing):
    // its downloads wait meanwhile, as they do while the player streams.
    void setPreviewPlaylist(std::optional<std::string> playlistId);

    // --- Favourites and home rows ---------------------------------------------------------
    void toggleFavorite(const CatalogItem& item);
    void selectHomeItem(const CatalogItem& item);
    void resumeHomeItem(const CatalogItem& item);
    void removeFromHome(HomeRow row, const CatalogItem& item);
    void undoHomeRemoval();
    void finishHomeRemoval();

    // --- Downloads --------------------------------------------------------------------------
    void download(std::vector<CatalogItem> items, std::optional<CatalogItem> series);
    std::optional<Download> downloadFor(const std::string& id) const;
    void pauseDownload(const std::string& id);
    void resumeDownload(const std::string& id);
    void pauseAllDownloads();
    void resumeAllDownloads();
    void removeDownloads(std::vector<std::string> ids);
    void moveDownloadToFront(const std::string& id);

    // --- Playlists --------------------------------------------------------------------------
    void addPlaylistScreen();
    void updatePlaylistDraft(PlaylistInput input);
    void addPlaylist(PlaylistInput input);
    void editPlaylistScreen(const Playlist& playlist);
    void savePlaylist(PlaylistInput input);
    void deletePlaylist(std::string id);
    void selectPlaylist(const Playlist& playlist);
    void refreshPlaylist(std::string id);
    void clearAndRefreshPlaylist(std::string id);
    void cancelPlaylistRefresh(const std::string& id);
    void retryImport(bool clear = false);
    void cancelImport();
    // Called when the window starts and whenever it gains focus.
    void refreshStale();

    // --- Sync (each returns at once; the engine reports through syncStatus) -------------
    void syncNow();
    void syncSendCode(std::string email);
    void syncVerifyCode(std::string code);
    void syncUnlock(std::string passphrase);
    void syncCancelCode();
    void syncSignOut();
    void syncResetAccount();
    // Pairing with a phone while the sync screen's pairing view is shown.
    void startPairing();
    void stopPairing();

    // --- For tests and diagnostics -------------------------------------------------------
    // Asynchronous work of the model still running (loads, actions, writes); timers excluded.
    std::size_t runningWork() const noexcept { return core_.running(); }
    // A change that listeners have not heard of yet.
    bool changePending() const noexcept { return core_.changePending(); }
    // Whether the home removal's five-second timer is running.
    bool removalTimerPending() const noexcept { return removalTimer_.pending(); }

private:
    using Update = ModelCore::Update;

    void set(const Update& update) { core_.set(update); }
    // Reloads what depends on the fields that changed, and applies a new interface language.
    void react(const AppState& before, SliceMask changed);
    // Runs a writing action through the core; `action` is called only once the action starts.
    void mutate(std::function<Task<void>()> action);
    static Task<void> runAction(std::function<Task<void>()> action);
    template <typename T>
    Task<void> load(LatestRequest& request, std::function<Task<T>()> fetch,
                    std::function<void(AppState&, T&)> apply, Update onError = {}) {
        return core_.load<T>(request, std::move(fetch), std::move(apply), std::move(onError));
    }
    void spawn(Task<void> task, std::string what) { core_.spawn(std::move(task), std::move(what)); }

    // Loaders.
    Task<void> readProfiles();
    Task<void> loadPlaylists();
    void applyActivePlaylist(bool playlistsRead);
    void loadProgress();
    void loadDownloads();
    void loadProfileData();
    void loadBrowse(bool showLoading);
    void loadCategories();
    void loadSortAvailability();
    void loadGuideProgrammes();
    void loadGuideStatus();
    void loadSelected();
    Task<void> loadSelectedAndDependents();
    void readProfileSettings(AppState& state) const;
    void readProfileLanguage(AppState& state) const;
    // The device-wide settings in the key-value store and the profile's poster size.
    void readDeviceSettings(AppState& state) const;
    PosterSize readPosterSize(const std::optional<std::string>& profileId) const;
    BrowseRequest browseRequest() const;

    // Reactions.
    void onStoresChanged(const std::set<Store>& stores);
    void onSyncStatus();
    Task<void> approvePairing(PairingApproval approval);

    // Navigation helpers.
    void leaveDeepScreen();
    void openPlaylist(const std::string& id);
    void openItem(const CatalogItem& item, int index, std::vector<std::string> lineup);
    void showSeries(std::string seriesId, std::optional<std::string> episodeId);
    void setBrowsingContext(AppState& state, const CatalogItem& item, Library library) const;

    // Playback helpers.
    struct Resolved {
        CatalogItem item;
        bool offline = false;
    };
    Task<Resolved> resolve(CatalogItem item);
    Task<void> playResolved(CatalogItem item, long long positionMs);
    Task<void> switchChannel(std::size_t index);
    Task<void> writeRemoval(HomeRemoval removal);
    Task<void> saveProgressTask(PlaybackProgress progress);
    Task<void> detailsTask(CatalogItem item, bool force, LatestRequest::Ticket generation, std::shared_ptr<Event> done);
    std::optional<PlaybackProgress> progressFor(const CatalogItem& item) const;

    // Playlist helpers.
    Task<void> addPlaylistTask(PlaylistInput input);
    Task<void> retryImportTask(std::string name, std::string id, bool clear);
    Task<void> refreshPlaylistTask(std::string id);
    Task<void> refreshStaleTask();
    Task<void> ignoreFailure(Task<void> task);

    // Guide, scheduler and sync engine.
    void refreshGuideIfStale(const std::string& playlistId);
    void startGuideRefresh(const std::string& playlistId, bool force);
    Task<void> syncGuide(std::string playlistId, bool force);
    Task<void> refreshStaleGuides();
    void forgetScheduled(const std::string& playlistId);
    void notifyForeground();

    // Metadata, people and related titles of the detail page.
    bool detailMetadataFor(const std::string& itemId) const;
    void resetDetailRecords(AppState& state, const std::string& itemId) const;
    void startMetadata(const CatalogItem& item, bool force, LatestRequest::Ticket generation,
                       std::shared_ptr<Event> providerDone);
    void clearPeopleFrames();
    bool backThroughPeopleFrames();
    bool metadataEnabled() const;
    Task<void> metadataTask(CatalogItem item, bool force, LatestRequest::Ticket generation,
                            std::shared_ptr<Event> providerDone);
    Task<void> loadDetailPeople(CatalogItem item, MediaMetadata metadata);
    Task<void> loadDetailRelated(CatalogItem item, MediaMetadata metadata, LatestRequest::Ticket generation);
    // Applies `change` to the shown person (and its frame) while that person's load is current.
    void updatePerson(LatestRequest::Ticket generation, long long creditId,
                      const std::function<void(PersonView&)>& change);
    Task<void> personTask(LatestRequest::Ticket generation, long long creditId);
    void returnToDetail();
    Task<void> catalogSearch();
    Task<void> peopleSearch();

    // How a person page or a linked title was reached, so that back returns the same way.
    struct PeopleFrame {
        bool fromSearch = false;
        std::optional<PersonView> person;
        std::string detailItemId;  // the detail page to return to
        std::optional<std::string> seriesContextId;
        std::optional<AppRoute> origin;  // that page's detailOrigin
        std::optional<DetailMetadata> metadata;
        std::optional<std::string> linkedTitleId;  // the title opened from this frame
    };

    Services& services_;
    Clock& clock_;
    AppModelOptions options_;
    std::string appliedLanguage_;

    // One per kind of load: a newer request of a kind drops the answers to the older ones.
    struct Requests {
        LatestRequest playlists, progress, downloads, categories, browse, guideStatus, guideProgrammes,
            sortAvailability, selected, episodes, next, previous, favoriteIds, favoriteItems, continueItems,
            recentItems, search, searchPeople;
    };
    Requests requests_;
    std::set<Store> deferredStores_;
    LatestRequest detailRequests_;
    std::optional<std::string> previewPlaylistId_;
    void applyPlaybackHold();
    unsigned long long nextLeaveGuard_ = 1;
    bool staleRefreshRunning_ = false;
    std::vector<std::function<void()>> unsubscribe_;
    std::vector<PeopleFrame> frames_;
    LatestRequest personRequests_;
    RecentCache<std::vector<DetailPeopleRow>> peopleCache_{detailCacheSize};
    // Keyed by item id + "@" + language.
    RecentCache<DetailRelated> relatedCache_{detailCacheSize};
    std::unique_ptr<DevicePairing> pairing_;
    // A stopped pairing waits here for the next loop turn: it may be stopped from inside its own
    // callback, while its task is still running.
    std::unique_ptr<DevicePairing> retiredPairing_;
    Timer retirePairing_;
    LatestRequest pairingRequests_;

    // Declared last: their tasks use everything above and are destroyed first.
    ModelCore core_;
    ModelTimer removalTimer_;
    ModelTimer searchTimer_;
    ModelTimer peopleTimer_;
    TaskScope clockTicker_;
};

}  // namespace zuno
