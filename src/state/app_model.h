#pragma once

// AppModel: the one observable state of the interface and every user action. Screens draw from
// state() and call the actions; the model calls the repositories and stores of Services and
// listens to the change bus, the profiles, the sync engine and the download queue. Every change
// goes through the core's set(); listeners hear once per loop turn which slices changed, and
// nothing when no slice did. Actions return at once; their asynchronous work runs in the core's
// task scope and reports through the state. Main loop only.
//
// The model is a façade: each action is carried out by one feature (state/features/), built
// from the core and only the repositories and stores it uses, which declares its own reactions
// to slice and store changes. The app_model_*.cpp files forward to them.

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
#include "base/task.h"
#include "base/task_scope.h"
#include "state/app_model_state.h"
#include "state/features/home_feature.h"
#include "state/features/navigation_feature.h"
#include "state/leave_guard_registry.h"
#include "state/model_core.h"

namespace zuno {

class BrowseFeature;
class DetailFeature;
class DownloadsFeature;
class PlaybackFeature;
class PlaylistsFeature;
class ProfilesFeature;
class SearchFeature;
class Services;
class SyncFeature;

struct AppModelOptions {
    // The language of the device, which a profile without a stored language follows.
    std::string deviceLanguage = "en";
    // Switches the interface to a language and returns the code now in use; the window layer
    // gives its own (the model cannot reach the string tables). None: the code is only recorded.
    std::function<std::string(std::string_view)> applyLanguage;
};

class AppModel final : public LeaveGuardRegistry {
public:
    using Listener = ModelCore::Listener;

    static constexpr long long clockTickMs = 30000;
    static constexpr long long homeUndoMs = HomeFeature::homeUndoMs;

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

    // How the action contracts below read. Every action runs on the main loop, returns at once
    // and raises nothing: a failure becomes navigation.notice (or the error field named). "Busy"
    // means the action is ignored while navigation.busy is set; "writes" that it sets busy for
    // its own run (and is ignored while busy). "Route" names the routes it may show; an action
    // without one keeps the route.

    // --- Start-up -------------------------------------------------------------------------
    // Subscribes to the change bus, the profiles, the download queue (and the sync engine),
    // reads profiles and progress, loads the playlists, starts the 30-second clock and the
    // background work. Completes once the playlists are applied.
    Task<void> start();
    // The start-up screen's retry: reads profiles again while they are still loading or failed
    // (profiles.startupError), else the playlists.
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
    // Unchecked moves: a move the user starts goes through leave() below.
    // Busy. Route: by the back table (people pages and series first). Clears the notice.
    void back();
    // Busy. Drop the leave guards, the people frames and the playlist form. Route: home /
    // profiles.
    void goHome();
    void goProfiles();
    // Route: the one named (showDownloads and openOfflineSeries keep where back returns to).
    // Each but openOfflineSeries clears the notice.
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

    // Leave guards of screens with unsaved input (navigation.leaveGuards). goHome and goProfiles
    // drop them all; screens unregister their own when they go.
    unsigned long long registerLeaveGuard() override;
    void setLeaveGuardDirty(unsigned long long guard, bool dirty) override;
    void unregisterLeaveGuard(unsigned long long guard) override;
    // Some registered guard holds unsaved changes.
    bool hasUnsavedInput() const;

    // The leave check, for every move away from a screen that the user starts (back and Escape,
    // the navigation bar's Home and profile chip, a screen's own route change). Without unsaved
    // input the move runs at once. Otherwise the model keeps it and sets navigation.leaveAsked:
    // the shell asks "discard or keep editing" and answers with confirmLeave (the guards are
    // marked clean, then the move runs) or cancelLeave (the move is dropped). A leave asked for
    // while a question is open replaces the waiting move. `move` runs on the main loop and may
    // call any action.
    using LeaveMove = NavigationFeature::LeaveMove;
    void leave(LeaveMove move);
    void leave(std::function<void()> move);
    void confirmLeave();
    void cancelLeave();
    // Remembers (or, with none, forgets) the control to focus when `screenKey` is shown again.
    void setReturnFocus(std::string screenKey, std::optional<std::string> controlKey);

    // --- Profiles and per-profile settings ------------------------------------------------
    // Route: home.
    void selectProfile(const Profile& profile);
    // Route: edit.
    void editProfile(std::optional<Profile> profile);
    // Writes. Route: profiles once saved; a refused name is the notice.
    void saveProfile(std::string name, int avatar);
    // Writes. Route: profiles.
    void deleteProfile();
    // Nothing without an active profile; failures: errSaveLanguage, errSavePlayback, errSaveSort.
    void saveLanguage(std::optional<std::string> code);
    // The device-wide size, and the active profile's when there is one; failure: errSaveChanges.
    void savePosterSize(PosterSize size);
    void savePlaybackPreferences(PlaybackPreferences preferences);
    void saveSort(Library library, LibrarySort sort);
    void saveSorts(SortPreferences sorts);
    // Failure: errSaveChanges, and the disclaimer stays unaccepted.
    void acceptDisclaimer();

    // --- Browser ----------------------------------------------------------------------------
    // Each resets the focus and the selected title and reloads the list (browse.items).
    void selectLibrary(Library library);
    void filterCategory(std::optional<std::string> categoryId);
    void search(std::string text);
    void showFavorites();
    void showHistory();
    // Route: detail; a live channel then writes and shows the player (a failed resolve is the
    // notice).
    void selectCategoryItem(const CatalogItem& item, int index);
    // Nothing without an active playlist. Route: browsePlaylist.
    void browseActivePlaylist();
    // A failed list (browse.itemsFailed) is read again.
    void retryBrowse();
    // A forced guide refresh of the browsed playlist; its status comes back through the bus.
    void refreshGuide();

    // --- Detail -------------------------------------------------------------------------------
    void selectEpisode(const CatalogItem& episode);
    // Fills the detail page of `item` (the selected item when none); failures:
    // detail.detailsError and detail.metadataError.
    void refreshDetails(std::optional<CatalogItem> item = std::nullopt, bool force = false);

    // --- People pages -------------------------------------------------------------------------
    // Only on the detail page with a title shown. Route: person.
    void openPerson(const MediaCredit& credit);
    // Loads the shown person again; failure: person->error.
    void loadPerson();
    // A title chosen on a person page or in a row of the detail page (nowhere else). Route:
    // detail.
    void selectLinkedTitle(const CatalogItem& title);
    void selectPersonTitle(const FilmographyTitle& entry);

    // --- Search screen ----------------------------------------------------------------------
    // Nothing without an active playlist. Route: search.
    void showSearch();
    // Searches after a pause in the typing; a failed people search is search.peopleError.
    void setSearchQuery(std::string query);
    // Route: detail (a live channel: writes, then the player).
    void openSearchItem(const CatalogItem& item);
    // Route: browsePlaylist, from which back returns to the search once.
    void openSearchCategory(const Category& category);
    // Only on the search screen. Route: person.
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
    // Writes. Route: player; a failed resolve is the notice.
    void play(long long positionMs);
    void playEpisode(const CatalogItem& episode, long long positionMs = 0);
    void playNextEpisode();
    void playPreviousEpisode();
    // Route: player; a copy that is gone: errDownloadGone.
    void playDownload(const Download& download, std::optional<long long> positionMs = std::nullopt);
    bool canChangeChannel() const;
    // Only in the player on a live channel. Writes; a channel that left: errChannelGone.
    void changeChannel(int step);
    // Failure: errSaveProgress.
    void saveProgress(PlaybackProgress progress);
    // The stream address of `item` (for the live preview); raises ProviderException.
    Task<std::string> resolveStream(CatalogItem item);
    // The playlist whose channel the live preview loads or plays (none when it plays nothing):
    // its downloads wait meanwhile, as they do while the player streams.
    void setPreviewPlaylist(std::optional<std::string> playlistId);

    // --- Favourites and home rows ---------------------------------------------------------
    // Writes; nothing without an active profile.
    void toggleFavorite(const CatalogItem& item);
    // Route: detail (a live channel: writes, then the player).
    void selectHomeItem(const CatalogItem& item);
    // Writes. Route: player.
    void resumeHomeItem(const CatalogItem& item);
    // Hides the title at once and writes the removal after homeUndoMs, on leaving home, or on
    // the next removal; a failed write shows the title again with errSaveChanges.
    void removeFromHome(HomeRow row, const CatalogItem& item);
    void undoHomeRemoval();
    void finishHomeRemoval();

    // --- Downloads --------------------------------------------------------------------------
    // Failure: errQueueDownload. The others report through downloads.downloads.
    void download(std::vector<CatalogItem> items, std::optional<CatalogItem> series);
    std::optional<Download> downloadFor(const std::string& id) const;
    // Bytes the downloads hold on disk (finished files and parts written so far).
    long long downloadsUsedBytes() const;
    void pauseDownload(const std::string& id);
    void resumeDownload(const std::string& id);
    void pauseAllDownloads();
    void resumeAllDownloads();
    void removeDownloads(std::vector<std::string> ids);
    void moveDownloadToFront(const std::string& id);

    // --- Playlists --------------------------------------------------------------------------
    // Route: addPlaylist.
    void addPlaylistScreen();
    void updatePlaylistDraft(PlaylistInput input);
    // Writes. Route: initialSync, then home once imported, or addPlaylist with the notice when
    // the form was refused; a failed import stays on initialSync (playlists.importProgress).
    void addPlaylist(PlaylistInput input);
    // Writes. Route: editPlaylist with the stored form.
    void editPlaylistScreen(const Playlist& playlist);
    // Writes; nothing unless a playlist is being edited. Route: playlists once saved (refreshed
    // when the login changed); a refused form stays with the notice.
    void savePlaylist(PlaylistInput input);
    // Writes.
    void deletePlaylist(std::string id);
    // Writes. Route: browsePlaylist.
    void selectPlaylist(const Playlist& playlist);
    // Provider failures show on the playlist; others: errRefreshPlaylist.
    void refreshPlaylist(std::string id);
    // Failure to clear: errClearCatalog.
    void clearAndRefreshPlaylist(std::string id);
    void cancelPlaylistRefresh(const std::string& id);
    // Busy. Route: home once imported.
    void retryImport(bool clear = false);
    void cancelImport();
    // Called when the window starts and whenever it gains focus; one runs at a time. Failure:
    // errRefreshPlaylists.
    void refreshStale();

    // --- Sync (each returns at once; the engine reports through sync.syncStatus) ----------
    void syncNow();
    void syncSendCode(std::string email);
    void syncVerifyCode(std::string code);
    void syncUnlock(std::string passphrase);
    void syncCancelCode();
    void syncSignOut();
    void syncResetAccount();
    // Pairing with a phone while the sync screen's pairing view is shown (sync.pairingState).
    void startPairing();
    void stopPairing();

    // --- For tests and diagnostics -------------------------------------------------------
    // Asynchronous work of the model still running (loads, actions, writes); timers excluded.
    std::size_t runningWork() const noexcept { return core_.running(); }
    // A change that listeners have not heard of yet.
    bool changePending() const noexcept { return core_.changePending(); }
    // Whether the home removal's five-second timer is running.
    bool removalTimerPending() const noexcept;
    // Whether a timer of the model waits to do something (the removal, the searches); the
    // 30-second clock excluded.
    bool timersPending() const noexcept;

private:
    Task<void> tickClock();

    Services& services_;
    Clock& clock_;
    std::function<void()> unsubscribeChanges_;

    // The features are built after the core, which they use, each after the features it calls;
    // the destructor stops the core's work before they go.
    ModelCore core_;
    std::unique_ptr<DetailFeature> detail_;
    std::unique_ptr<NavigationFeature> navigation_;
    std::unique_ptr<ProfilesFeature> profiles_;
    std::unique_ptr<DownloadsFeature> downloads_;
    std::unique_ptr<PlaybackFeature> playback_;
    std::unique_ptr<BrowseFeature> browse_;
    std::unique_ptr<SearchFeature> search_;
    std::unique_ptr<PlaylistsFeature> playlists_;
    std::unique_ptr<HomeFeature> home_;
    std::unique_ptr<SyncFeature> sync_;

    // Declared last: its task uses everything above and is destroyed first.
    TaskScope clockTicker_;
};

}  // namespace zuno
