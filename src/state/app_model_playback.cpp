// AppModel: playback, favourites, home rows and downloads (forwarded to their features).

#include "state/app_model.h"

#include "state/features/downloads_feature.h"
#include "state/features/home_feature.h"
#include "state/features/playback_feature.h"

namespace zuno {

// --- Playback (PlaybackFeature) ---------------------------------------------------------------

void AppModel::play(long long positionMs) { playback_->play(positionMs); }
// With the header's default, playEpisode(episode) arrives here with position 0, the start of the
// episode.
void AppModel::playEpisode(const CatalogItem& episode, long long positionMs) { playback_->playEpisode(episode, positionMs); }
void AppModel::playNextEpisode() { playback_->playNextEpisode(); }
void AppModel::playPreviousEpisode() { playback_->playPreviousEpisode(); }
// No position is not the same as 0: nullopt is passed on unchanged, which leaves the starting
// point to the feature, while 0 names the beginning.
void AppModel::playDownload(const Download& download, std::optional<long long> positionMs) {
    playback_->playDownload(download, positionMs);
}
// This is a plain function, not a coroutine: it returns the feature's own task and awaits nothing.
// The item is moved along, so the caller need not keep its copy alive while the task runs.
Task<std::string> AppModel::resolveStream(CatalogItem item) { return playback_->resolveStream(std::move(item)); }
bool AppModel::canChangeChannel() const { return playback_->canChangeChannel(); }
// The step is passed on as given, with its sign and without a range check, and canChangeChannel is
// not consulted here.
void AppModel::changeChannel(int step) { playback_->changeChannel(step); }
void AppModel::saveProgress(PlaybackProgress progress) { playback_->saveProgress(std::move(progress)); }
// Passing none is a call that matters: it tells the feature that the preview no longer uses a
// playlist, so callers must make it when the preview stops.
void AppModel::setPreviewPlaylist(std::optional<std::string> playlistId) {
    playback_->setPreviewPlaylist(std::move(playlistId));
}











// --- Favourites and home rows (HomeFeature) -------------------------------------------------

void AppModel::toggleFavorite(const CatalogItem& item) { home_->toggleFavorite(item); }
void AppModel::selectHomeItem(const CatalogItem& item) { home_->selectHomeItem(item); }
void AppModel::resumeHomeItem(const CatalogItem& item) { home_->resumeHomeItem(item); }
// Opens a removal that one of the next two calls can settle: undoHomeRemoval takes it back,
// finishHomeRemoval completes it without waiting for the timer.
void AppModel::removeFromHome(HomeRow row, const CatalogItem& item) { home_->removeFromHome(row, item); }
void AppModel::undoHomeRemoval() { home_->undoHomeRemoval(); }
void AppModel::finishHomeRemoval() { home_->finishHomeRemoval(); }

// --- Downloads -------------------------------------------------------------------------------

void AppModel::download(std::vector<CatalogItem> items, std::optional<CatalogItem> series) {
    downloads_->download(std::move(items), std::move(series));
}
// The result is a copy, so it stays valid when the download list changes but does not follow later
// progress; ask again for current values.
std::optional<Download> AppModel::downloadFor(const std::string& id) const { return downloads_->downloadFor(id); }
void AppModel::pauseDownload(const std::string& id) { downloads_->pauseDownload(id); }
void AppModel::resumeDownload(const std::string& id) { downloads_->resumeDownload(id); }
void AppModel::pauseAllDownloads() { downloads_->pauseAllDownloads(); }
void AppModel::resumeAllDownloads() { downloads_->resumeAllDownloads(); }
long long AppModel::downloadsUsedBytes() const { return downloads_->downloadsUsedBytes(); }
// The ids are owned by this call, so a list gathered from the current downloads stays intact while
// those downloads are being removed.
void AppModel::removeDownloads(std::vector<std::string> ids) { downloads_->removeDownloads(std::move(ids)); }
void AppModel::moveDownloadToFront(const std::string& id) { downloads_->moveDownloadToFront(id); }

}  // namespace zuno
