#pragma once

// PlaybackFeature: starting playback from every place that offers it (a detail page, an episode
// list, a channel list, the downloads screen), channel switching round the lineup, the progress
// the player reports, and which playlist the download queue must leave alone while it streams.
// A finished local copy always wins over the provider's stream. Main loop only.

#include <optional>
#include <string>

#include "base/task.h"
#include "state/model_core.h"

namespace zuno {

class DownloadRepository;
class PlaylistRepository;
class UserRepository;

class PlaybackFeature {
public:
    // Resuming starts this much before the saved position.
    static constexpr long long resumeRewindMs = 10000;

    PlaybackFeature(ModelCore& core, PlaylistRepository& playlists, DownloadRepository& downloads, UserRepository& users);
    PlaybackFeature(const PlaybackFeature&) = delete;
    PlaybackFeature& operator=(const PlaybackFeature&) = delete;

    // Writes. The selected title.
    void play(long long positionMs);
    // Writes. The episode becomes the selected title, its series the one back returns to.
    void playEpisode(const CatalogItem& episode, long long positionMs = 0);
    void playNextEpisode();
    void playPreviousEpisode();
    // A copy that is gone: errDownloadGone.
    void playDownload(const Download& download, std::optional<long long> positionMs);
    // The body of a writing action that plays a live channel from the start.
    Task<void> playChannel(CatalogItem channel);
    bool canChangeChannel() const;
    void changeChannel(int step);
    // Failure: errSaveProgress.
    void saveProgress(PlaybackProgress progress);
    Task<std::string> resolveStream(CatalogItem item);
    void setPreviewPlaylist(std::optional<std::string> playlistId);
    // The active profile's progress of `item`, as the model last read it.
    std::optional<PlaybackProgress> progressFor(const CatalogItem& item) const;

private:
    struct Resolved {
        CatalogItem item;
        bool offline = false;
    };
    Task<Resolved> resolve(CatalogItem item);
    Task<void> playResolved(CatalogItem item, long long positionMs);
    Task<void> playSelected(long long positionMs);
    Task<void> playEpisodeTask(CatalogItem episode, long long positionMs);
    Task<void> switchChannel(std::size_t index);
    Task<void> saveProgressTask(PlaybackProgress progress);
    void applyPlaybackHold();

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    PlaylistRepository& playlists_;
    DownloadRepository& downloads_;
    UserRepository& users_;
    std::optional<std::string> previewPlaylistId_;
};

}  // namespace zuno
