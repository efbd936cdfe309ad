// AppModel: playback, channel switching, progress, favourites, home rows and downloads.

#include "state/app_model.h"

#include <algorithm>

#include "data/catalog/browsing_repository.h"
#include "data/downloads/download_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/records/error_text.h"
#include "data/records/playback_rules.h"
#include "data/records/validation.h"
#include "data/storage/user_repository.h"
#include "state/features/downloads_feature.h"
#include "state/features/playback_feature.h"
#include "state/features/browse_feature.h"
#include "state/services.h"

namespace zuno {

// --- Playback (PlaybackFeature) ---------------------------------------------------------------

void AppModel::play(long long positionMs) { playback_->play(positionMs); }
void AppModel::playEpisode(const CatalogItem& episode, long long positionMs) { playback_->playEpisode(episode, positionMs); }
void AppModel::playNextEpisode() { playback_->playNextEpisode(); }
void AppModel::playPreviousEpisode() { playback_->playPreviousEpisode(); }
void AppModel::playDownload(const Download& download, std::optional<long long> positionMs) {
    playback_->playDownload(download, positionMs);
}
Task<std::string> AppModel::resolveStream(CatalogItem item) { return playback_->resolveStream(std::move(item)); }
bool AppModel::canChangeChannel() const { return playback_->canChangeChannel(); }
void AppModel::changeChannel(int step) { playback_->changeChannel(step); }
void AppModel::saveProgress(PlaybackProgress progress) { playback_->saveProgress(std::move(progress)); }
void AppModel::setPreviewPlaylist(std::optional<std::string> playlistId) {
    playback_->setPreviewPlaylist(std::move(playlistId));
}











// --- Channels --------------------------------------------------------------------------------




// --- Progress --------------------------------------------------------------------------------




// --- Favourites and profile data -------------------------------------------------------------

void AppModel::toggleFavorite(const CatalogItem& item) {
    if (!state().profiles.activeProfileId) return;
    const bool on = !state().home.favoriteIds->contains(item.id.str());
    mutate(setFavoriteTask(*state().profiles.activeProfileId, item, on));
}

Task<void> AppModel::setFavoriteTask(std::string profileId, CatalogItem item, bool on) {
    co_await services_.browsing().setFavorite(std::move(profileId), std::move(item), on);
}

void AppModel::loadProfileData() {
    const std::string profile = state().profiles.activeProfileId.value_or("");
    auto& browsing = services_.browsing();
    spawn(load<std::set<std::string>>(
              requests_.favoriteIds, [&browsing, profile] { return browsing.favoriteIds(profile); },
              [](AppState& state, std::set<std::string>& ids) { state.home.favoriteIds = std::move(ids); }),
          "load favourite ids");
    spawn(load<std::vector<CatalogItem>>(
              requests_.favoriteItems, [&browsing, profile] { return browsing.favorites(profile); },
              [](AppState& state, std::vector<CatalogItem>& items) { state.home.favoriteItems = std::move(items); }),
          "load favourites");
    spawn(load<std::vector<CatalogItem>>(
              requests_.continueItems, [&browsing, profile] { return browsing.history(profile, true); },
              [](AppState& state, std::vector<CatalogItem>& items) { state.home.continueItems = std::move(items); }),
          "load continue watching");
    spawn(load<std::vector<CatalogItem>>(
              requests_.recentItems, [&browsing, profile] { return browsing.history(profile, false); },
              [](AppState& state, std::vector<CatalogItem>& items) { state.home.recentItems = std::move(items); }),
          "load recent");
}

// --- Home rows -------------------------------------------------------------------------------

void AppModel::selectHomeItem(const CatalogItem& item) {
    const auto lineup = HomeRules::lineup(item, state().home.favoriteItems, state().home.recentItems);
    set([&](AppState& state) {
        BrowseFeature::setBrowsingContext(state, item, libraryOf(item.kind));
        state.browse.focusIndex = 0;
    });
    browse_->openItem(item, 0, lineup);
    set([&](AppState& state) {
        state.navigation.detailOrigin = AppRoute::home;
        state.detail.seriesContextId = item.parentId;
    });
}

void AppModel::resumeHomeItem(const CatalogItem& item) {
    selectHomeItem(item);
    long long position = 0;
    if (auto progress = playback_->progressFor(item); progress && Progress::canResume(*progress)) {
        position = progress->positionMs;
    }
    playEpisode(item, position);
}

void AppModel::removeFromHome(HomeRow row, const CatalogItem& item) {
    if (!state().profiles.activeProfileId) return;
    finishHomeRemoval();
    HomeRemoval removal{*state().profiles.activeProfileId, row, item};
    set([&](AppState& state) {
        state.home.removalWriting = false;
        state.home.homeRemoval = removal;
        state.home.hiddenRemovals.push_back(removal);
    });
    removalTimer_.start(clock_, homeUndoMs, [this] { finishHomeRemoval(); });
}

void AppModel::undoHomeRemoval() {
    if (!state().home.homeRemoval || state().home.removalWriting) return;
    removalTimer_.cancel();
    set([](AppState& state) {
        const auto id = state.home.homeRemoval->item.id;
        const auto row = state.home.homeRemoval->row;
        std::erase_if(state.home.hiddenRemovals,
                      [&](const HomeRemoval& hidden) { return hidden.item.id == id && hidden.row == row; });
        state.home.homeRemoval.reset();
    });
}

void AppModel::finishHomeRemoval() {
    if (!state().home.homeRemoval) return;
    removalTimer_.cancel();
    HomeRemoval removal = *state().home.homeRemoval;
    // Cleared before the write starts, so that the reaction to this change cannot finish it a
    // second time.
    set([](AppState& state) {
        state.home.removalWriting = true;
        state.home.homeRemoval.reset();
    });
    spawn(writeRemoval(std::move(removal)), "write home removal");
}

Task<void> AppModel::writeRemoval(HomeRemoval removal) {
    bool failed = false;
    try {
        if (removal.row == HomeRow::favorites) {
            co_await services_.browsing().setFavorite(removal.profileId, removal.item, false);
        } else {
            co_await services_.users().forgetProgress(removal.profileId, removal.item);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    const auto unhide = [&](AppState& state) {
        const auto match = std::find_if(state.home.hiddenRemovals.begin(), state.home.hiddenRemovals.end(),
                                        [&](const HomeRemoval& hidden) {
                                            return hidden.item.id == removal.item.id && hidden.row == removal.row &&
                                                   hidden.profileId == removal.profileId;
                                        });
        if (match != state.home.hiddenRemovals.end()) state.home.hiddenRemovals.erase(match);
    };
    if (failed) {
        set([&](AppState& state) {
            unhide(state);
            state.navigation.notice = UserMessage(errorText::saveChanges);
        });
        co_return;
    }
    // The rows are read again before the title is shown, so it never flickers back.
    const std::string profile = removal.profileId;
    auto& browsing = services_.browsing();
    try {
        auto favoriteIds = co_await browsing.favoriteIds(profile);
        auto favorites = co_await browsing.favorites(profile);
        auto unfinished = co_await browsing.history(profile, true);
        auto recent = co_await browsing.history(profile, false);
        if (state().profiles.activeProfileId == profile) {
            set([&](AppState& state) {
                state.home.favoriteIds = std::move(favoriteIds);
                state.home.favoriteItems = std::move(favorites);
                state.home.continueItems = std::move(unfinished);
                state.home.recentItems = std::move(recent);
            });
        }
    } catch (const std::exception&) {
    }
    set(unhide);
}

// --- Downloads -------------------------------------------------------------------------------

void AppModel::download(std::vector<CatalogItem> items, std::optional<CatalogItem> series) {
    downloads_->download(std::move(items), std::move(series));
}
std::optional<Download> AppModel::downloadFor(const std::string& id) const { return downloads_->downloadFor(id); }
void AppModel::pauseDownload(const std::string& id) { downloads_->pauseDownload(id); }
void AppModel::resumeDownload(const std::string& id) { downloads_->resumeDownload(id); }
void AppModel::pauseAllDownloads() { downloads_->pauseAllDownloads(); }
void AppModel::resumeAllDownloads() { downloads_->resumeAllDownloads(); }
long long AppModel::downloadsUsedBytes() const { return downloads_->downloadsUsedBytes(); }
void AppModel::removeDownloads(std::vector<std::string> ids) { downloads_->removeDownloads(std::move(ids)); }
void AppModel::moveDownloadToFront(const std::string& id) { downloads_->moveDownloadToFront(id); }

}  // namespace zuno
