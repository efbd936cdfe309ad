#pragma once

// PlaylistsFeature: the playlists screen, the playlist form and the import screen. It keeps the
// playlists and the active one current (a playlist deleted elsewhere sends a browser on it home),
// adds, edits, deletes, chooses and refreshes playlists, runs and retries imports, and refreshes
// stale catalogs and guides when the window gains focus, one refresh at a time. Provider failures
// of background refreshes show on the playlist itself, not as the notice. Main loop only.

#include <functional>
#include <optional>
#include <string>

#include "base/task.h"
#include "state/latest_request.h"
#include "state/model_core.h"

namespace zuno {

class ActivePlaylistStore;
class BrowseFeature;
class GuideRepository;
class NavigationFeature;
class PlaylistRepository;
class RefreshScheduler;
class SyncEngine;

class PlaylistsFeature {
public:
    // The one refresh sequence of a playlist: catalog, then forced guide, then the scheduler.
    using RefreshPlaylist = std::function<Task<void>(std::string playlistId)>;

    PlaylistsFeature(ModelCore& core, PlaylistRepository& playlists, ActivePlaylistStore& activePlaylist,
                     GuideRepository& guide, RefreshScheduler& scheduler, SyncEngine& syncEngine,
                     RefreshPlaylist refreshPlaylistNow, NavigationFeature& navigation, BrowseFeature& browse);
    PlaylistsFeature(const PlaylistsFeature&) = delete;
    PlaylistsFeature& operator=(const PlaylistsFeature&) = delete;

    // Reads the playlists and applies the stored active one; completes when applied.
    Task<void> loadPlaylists();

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
    void retryImport(bool clear);
    void cancelImport();
    void refreshStale();

private:
    void applyActivePlaylist(bool playlistsRead);
    Task<void> addPlaylistTask(PlaylistInput input);
    Task<void> editPlaylistTask(std::string id);
    Task<void> savePlaylistTask(std::string id, PlaylistInput input);
    Task<void> deletePlaylistTask(std::string id);
    Task<void> selectPlaylistTask(std::string id);
    Task<void> refreshPlaylistTask(std::string id);
    Task<void> clearAndRefreshTask(std::string id);
    Task<void> retryImportTask(std::string name, std::string id, bool clear);
    Task<void> refreshStaleTask();
    Task<void> refreshStaleGuides();
    void forgetScheduled(const std::string& playlistId);
    void notifyForeground();

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    PlaylistRepository& playlists_;
    ActivePlaylistStore& activePlaylist_;
    GuideRepository& guide_;
    RefreshScheduler& scheduler_;
    SyncEngine& syncEngine_;
    RefreshPlaylist refreshPlaylistNow_;
    NavigationFeature& navigation_;
    BrowseFeature& browse_;
    LatestRequest playlistRequests_;
    bool staleRefreshRunning_ = false;
};

}  // namespace zuno
