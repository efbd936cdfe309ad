// AppModel: the simple navigation actions and back.

#include "state/app_model.h"

namespace zuno {

// Moves between screens by writing the route into the state, together with the origin fields that
// tell back() where to return. The show methods set a route and clear the notice, while the go
// methods first drop the leftovers of deeper screens. back() tries the series and people screens
// before it falls through to a table of routes, so the order of its checks matters.
void AppModel::showHome() {
    set([](AppState& state) {
        state.notice.reset();
        // Home works on the active playlist, even if another one was being browsed.
        state.selectedPlaylistId = state.activePlaylistId;
        state.route = AppRoute::home;
    });
}

void AppModel::showPlaylists() {
    set([](AppState& state) {
        state.notice.reset();
        state.route = AppRoute::playlists;
    });
}

void AppModel::showProfiles() {
    set([](AppState& state) {
        state.notice.reset();
        state.route = AppRoute::profiles;
    });
}

void AppModel::showSettings() {
    set([](AppState& state) {
        state.notice.reset();
        state.route = AppRoute::settings;
    });
}

void AppModel::showSync() {
    set([](AppState& state) {
        state.notice.reset();
        // The origin must be read before the route is overwritten. Coming from home, back returns
        // there; from settings or elsewhere it goes to profiles.
        state.syncOrigin = state.route == AppRoute::home ? AppRoute::home : AppRoute::profiles;
        state.route = AppRoute::sync;
    });
}

void AppModel::showAbout() {
    set([](AppState& state) {
        state.notice.reset();
        state.aboutOrigin = state.route == AppRoute::settings ? AppRoute::settings : AppRoute::profiles;
        state.route = AppRoute::about;
    });
}

void AppModel::showDownloads() {
    set([](AppState& state) {
        state.notice.reset();
        // Coming back from an offline series, or reopening the same screen, keeps the first
        // origin; otherwise the downloads screens would lose their way out.
        if (state.route != AppRoute::downloads && state.route != AppRoute::offlineSeries) {
            state.downloadsOrigin = state.route == AppRoute::profiles ? AppRoute::profiles : AppRoute::home;
        }
        state.offlineSeriesKey.reset();
        state.route = AppRoute::downloads;
    });
}

void AppModel::openOfflineSeries(std::string key) {
    set([&](AppState& state) {
        state.offlineSeriesKey = std::move(key);
        state.route = AppRoute::offlineSeries;
    });
}

void AppModel::selectDownloadTab(DownloadTab tab) {
    set([tab](AppState& state) { state.downloadTab = tab; });
}

// Clears what belongs to detail, series and edit screens, so that a later back() does not follow a
// series left over from before.
void AppModel::leaveDeepScreen() {
    clearPeopleFrames();
    set([](AppState& state) {
        state.leaveGuards.clear();
        state.seriesContextId.reset();
        state.focusEpisodeId.reset();
        state.playlistForm = PlaylistInput{};
        state.editingPlaylistId.reset();
    });
}

void AppModel::goHome() {
    // Leaving is refused while a change is running, before anything has been cleared.
    if (state_.busy) return;
    leaveDeepScreen();
    showHome();
}

void AppModel::goProfiles() {
    if (state_.busy) return;
    leaveDeepScreen();
    showProfiles();
}

void AppModel::back() {
    if (state_.busy) return;
    set([](AppState& state) {
        state.notice.reset();
        // Leaving the edit screen discards the draft and the id, so savePlaylist has nothing left
        // to save.
        if (state.route == AppRoute::editPlaylist) {
            state.playlistForm = PlaylistInput{};
            state.editingPlaylistId.reset();
        }
    });
    // Copied because the calls below can change the state.
    const AppRoute route = state_.route;

    // A detail screen opened from a series returns to that series, with the selected title passed
    // along; this comes before detailOrigin is considered.
    if (route == AppRoute::detail && state_.seriesContextId) {
        showSeries(*state_.seriesContextId, state_.selectedId);
        return;
    }
    // An episode also returns to its series, unless it was started from downloads, which the
    // switch below handles.
    if (route == AppRoute::player && state_.playing && state_.playing->kind == ContentKind::EPISODE &&
        state_.playing->parentId &&
        !(state_.playingOffline && state_.detailOrigin == AppRoute::downloads)) {
        showSeries(state_.playing->parentId->str(), state_.playing->id.str());
        return;
    }
    // When this returns true the step back has been made, and the route table must not move a
    // second time.
    if (backThroughPeopleFrames()) return;

    set([](AppState& state) {
        // Sets the selection as showHome does, so home does not keep a playlist that was merely
        // browsed.
        const auto toHomeMarked = [&state] {
            state.route = AppRoute::home;
            state.selectedPlaylistId = state.activePlaylistId;
        };
        switch (state.route) {
            case AppRoute::player:
                // An open offline series has its key set, so the player returns there; without a
                // key it returns to the download list.
                if (state.playingOffline && state.detailOrigin == AppRoute::downloads) {
                    state.route = state.offlineSeriesKey ? AppRoute::offlineSeries : AppRoute::downloads;
                } else if (state.playing && state.playing->kind == ContentKind::LIVE) {
                    // Live channels skip the detail screen and return to where they were opened,
                    // or to the browse list if no origin is known.
                    state.route = state.detailOrigin.value_or(AppRoute::browsePlaylist);
                } else {
                    state.route = AppRoute::detail;
                }
                break;
            case AppRoute::detail: state.route = state.detailOrigin.value_or(AppRoute::home); break;
            case AppRoute::browsePlaylist:
                if (state.browseOrigin == AppRoute::search) {
                    // Reset so the search origin is used once; the next back from a browse list
                    // goes home.
                    state.browseOrigin = AppRoute::home;
                    state.route = AppRoute::search;
                } else {
                    toHomeMarked();
                }
                break;
            case AppRoute::playlists: toHomeMarked(); break;
            case AppRoute::search: state.route = AppRoute::home; break;
            case AppRoute::addPlaylist:
            case AppRoute::editPlaylist:
            case AppRoute::initialSync: state.route = AppRoute::playlists; break;
            case AppRoute::sync: state.route = state.syncOrigin; break;
            case AppRoute::about: state.route = state.aboutOrigin; break;
            case AppRoute::settings: state.route = AppRoute::home; break;
            case AppRoute::offlineSeries: state.route = AppRoute::downloads; break;
            case AppRoute::downloads: state.route = state.downloadsOrigin; break;
            // Home has no case of its own, so back from home leads to the profiles.
            default: state.route = AppRoute::profiles; break;
        }
    });
}

}  // namespace zuno
