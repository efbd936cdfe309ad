// AppModel: the simple navigation actions and back.

#include "state/app_model.h"

#include "state/features/detail_feature.h"

namespace zuno {

void AppModel::showHome() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        state.playlists.selectedPlaylistId = state.playlists.activePlaylistId;
        state.navigation.route = AppRoute::home;
    });
}

void AppModel::showPlaylists() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::playlists;
    });
}

void AppModel::showProfiles() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::profiles;
    });
}

void AppModel::showSettings() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::settings;
    });
}

void AppModel::showSync() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.syncOrigin = state.navigation.route == AppRoute::home ? AppRoute::home : AppRoute::profiles;
        state.navigation.route = AppRoute::sync;
    });
}

void AppModel::showAbout() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.aboutOrigin = state.navigation.route == AppRoute::settings ? AppRoute::settings : AppRoute::profiles;
        state.navigation.route = AppRoute::about;
    });
}

void AppModel::showDownloads() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        if (state.navigation.route != AppRoute::downloads && state.navigation.route != AppRoute::offlineSeries) {
            state.navigation.downloadsOrigin = state.navigation.route == AppRoute::profiles ? AppRoute::profiles : AppRoute::home;
        }
        state.downloads.offlineSeriesKey.reset();
        state.navigation.route = AppRoute::downloads;
    });
}

void AppModel::openOfflineSeries(std::string key) {
    set([&](AppState& state) {
        state.downloads.offlineSeriesKey = std::move(key);
        state.navigation.route = AppRoute::offlineSeries;
    });
}

void AppModel::selectDownloadTab(DownloadTab tab) {
    set([tab](AppState& state) { state.downloads.downloadTab = tab; });
}

void AppModel::leaveDeepScreen() {
    detail_->clearPeopleFrames();
    pendingLeave_ = nullptr;
    set([](AppState& state) {
        state.navigation.leaveGuards.clear();
        state.navigation.leaveAsked = false;
        state.detail.seriesContextId.reset();
        state.detail.focusEpisodeId.reset();
        state.playlists.playlistForm = PlaylistInput{};
        state.playlists.editingPlaylistId.reset();
    });
}

void AppModel::goHome() {
    if (state().navigation.busy) return;
    leaveDeepScreen();
    showHome();
}

void AppModel::goProfiles() {
    if (state().navigation.busy) return;
    leaveDeepScreen();
    showProfiles();
}

void AppModel::back() {
    if (state().navigation.busy) return;
    set([](AppState& state) {
        state.navigation.notice.reset();
        if (state.navigation.route == AppRoute::editPlaylist) {
            state.playlists.playlistForm = PlaylistInput{};
            state.playlists.editingPlaylistId.reset();
        }
    });
    const AppRoute route = state().navigation.route;

    if (route == AppRoute::detail && state().detail.seriesContextId) {
        detail_->showSeries(*state().detail.seriesContextId, state().detail.selectedId);
        return;
    }
    if (route == AppRoute::player && state().playback.playing && state().playback.playing->kind == ContentKind::EPISODE &&
        state().playback.playing->parentId &&
        !(state().playback.playingOffline && state().navigation.detailOrigin == AppRoute::downloads)) {
        detail_->showSeries(state().playback.playing->parentId->str(), state().playback.playing->id.str());
        return;
    }
    if (detail_->backThroughPeopleFrames()) return;

    set([](AppState& state) {
        const auto toHomeMarked = [&state] {
            state.navigation.route = AppRoute::home;
            state.playlists.selectedPlaylistId = state.playlists.activePlaylistId;
        };
        switch (state.navigation.route) {
            case AppRoute::player:
                if (state.playback.playingOffline && state.navigation.detailOrigin == AppRoute::downloads) {
                    state.navigation.route = state.downloads.offlineSeriesKey ? AppRoute::offlineSeries : AppRoute::downloads;
                } else if (state.playback.playing && state.playback.playing->kind == ContentKind::LIVE) {
                    state.navigation.route = state.navigation.detailOrigin.value_or(AppRoute::browsePlaylist);
                } else {
                    state.navigation.route = AppRoute::detail;
                }
                break;
            case AppRoute::detail: state.navigation.route = state.navigation.detailOrigin.value_or(AppRoute::home); break;
            case AppRoute::browsePlaylist:
                if (state.navigation.browseOrigin == AppRoute::search) {
                    state.navigation.browseOrigin = AppRoute::home;
                    state.navigation.route = AppRoute::search;
                } else {
                    toHomeMarked();
                }
                break;
            case AppRoute::playlists: toHomeMarked(); break;
            case AppRoute::search: state.navigation.route = AppRoute::home; break;
            case AppRoute::addPlaylist:
            case AppRoute::editPlaylist:
            case AppRoute::initialSync: state.navigation.route = AppRoute::playlists; break;
            case AppRoute::sync: state.navigation.route = state.navigation.syncOrigin; break;
            case AppRoute::about: state.navigation.route = state.navigation.aboutOrigin; break;
            case AppRoute::settings: state.navigation.route = AppRoute::home; break;
            case AppRoute::offlineSeries: state.navigation.route = AppRoute::downloads; break;
            case AppRoute::downloads: state.navigation.route = state.navigation.downloadsOrigin; break;
            default: state.navigation.route = AppRoute::profiles; break;
        }
    });
}

}  // namespace zuno
