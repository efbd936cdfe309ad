/*
 * Moves the app between screens by rewriting the route, and the origin fields beside it, inside
 * core_.set. The show functions set their route without looking at busy or at unsaved input, while
 * back, goHome and goProfiles do nothing when busy is set. The leave overloads put a check of the
 * registered guards in front of a move: with a dirty guard the move waits in pendingLeave_ while
 * leaveAsked is true, until confirmLeave runs it or cancelLeave drops it. Back first tries the
 * pages that need the detail feature, then uses a table that reads the recorded origins.
 */
#include "state/features/navigation_feature.h"

#include <algorithm>
#include <utility>

#include "state/features/detail_feature.h"

namespace zuno {

NavigationFeature::NavigationFeature(ModelCore& core, DetailFeature& detail) : core_(core), detail_(detail) {}

// Selection goes back to the active playlist here, so one that was only browsed does not stay
// selected on the home screen.
void NavigationFeature::showHome() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        state.playlists.selectedPlaylistId = state.playlists.activePlaylistId;
        state.navigation.route = AppRoute::home;
    });
}

void NavigationFeature::showPlaylists() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::playlists;
    });
}

void NavigationFeature::showProfiles() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::profiles;
    });
}

void NavigationFeature::showSettings() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::settings;
    });
}

void NavigationFeature::showSync() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        // Read before the route is overwritten, because back uses it later. Opened from home, sync
        // returns to home; opened from another screen, it returns to profiles.
        state.navigation.syncOrigin = state.navigation.route == AppRoute::home ? AppRoute::home : AppRoute::profiles;
        state.navigation.route = AppRoute::sync;
    });
}

void NavigationFeature::showAbout() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        state.navigation.aboutOrigin = state.navigation.route == AppRoute::settings ? AppRoute::settings : AppRoute::profiles;
        state.navigation.route = AppRoute::about;
    });
}

void NavigationFeature::showDownloads() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        // Moving between the download list and a series page must not count as a new entry.
        // Profiles, downloads, a series, then showDownloads again keeps profiles as the origin;
        // without this test it would become home.
        if (state.navigation.route != AppRoute::downloads && state.navigation.route != AppRoute::offlineSeries) {
            state.navigation.downloadsOrigin = state.navigation.route == AppRoute::profiles ? AppRoute::profiles : AppRoute::home;
        }
        state.downloads.offlineSeriesKey.reset();
        state.navigation.route = AppRoute::downloads;
    });
}

// The key stays in the state while an episode of the series plays, and back from the offline
// player uses it to find this page again.
void NavigationFeature::openOfflineSeries(std::string key) {
    core_.set([&](AppState& state) {
        state.downloads.offlineSeriesKey = std::move(key);
        state.navigation.route = AppRoute::offlineSeries;
    });
}

void NavigationFeature::selectDownloadTab(DownloadTab tab) {
    core_.set([tab](AppState& state) { state.downloads.downloadTab = tab; });
}

// Runs before the route changes. Guards are erased rather than marked clean, so a screen that
// still holds its id does no harm: setLeaveGuardDirty and unregisterLeaveGuard both ignore ids
// they cannot find.
void NavigationFeature::leaveDeepScreen() {
    detail_.clearPeopleFrames();
    pendingLeave_ = nullptr;
    core_.set([](AppState& state) {
        state.navigation.leaveGuards.clear();
        state.navigation.leaveAsked = false;
        state.detail.seriesContextId.reset();
        state.detail.focusEpisodeId.reset();
        state.playlists.playlistForm = PlaylistInput{};
        state.playlists.editingPlaylistId.reset();
    });
}

void NavigationFeature::goHome() {
    if (state().navigation.busy) return;
    leaveDeepScreen();
    showHome();
}

void NavigationFeature::goProfiles() {
    if (state().navigation.busy) return;
    leaveDeepScreen();
    showProfiles();
}

// Tries three things in order: a series page, a people page, then the route table. The notice is
// cleared up front so that it also goes when one of the first two returns early.
void NavigationFeature::back() {
    if (state().navigation.busy) return;
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        if (state.navigation.route == AppRoute::editPlaylist) {
            state.playlists.playlistForm = PlaylistInput{};
            state.playlists.editingPlaylistId.reset();
        }
    });
    const AppRoute route = state().navigation.route;

    if (route == AppRoute::detail && state().detail.seriesContextId) {
        detail_.showSeries(*state().detail.seriesContextId, state().detail.selectedId);
        return;
    }
    // An episode goes back to its series even when a local copy is playing, as long as it was not
    // started from the downloads screen. Started there, detailOrigin is downloads and the table
    // below picks the screen. An episode without a parentId also falls through.
    if (route == AppRoute::player && state().playback.playing && state().playback.playing->kind == ContentKind::EPISODE &&
        state().playback.playing->parentId &&
        !(state().playback.playingOffline && state().navigation.detailOrigin == AppRoute::downloads)) {
        detail_.showSeries(state().playback.playing->parentId->str(), state().playback.playing->id.str());
        return;
    }
    if (detail_.backThroughPeopleFrames()) return;

    core_.set([](AppState& state) {
        const auto toHomeMarked = [&state] {
            state.navigation.route = AppRoute::home;
            state.playlists.selectedPlaylistId = state.playlists.activePlaylistId;
        };
        switch (state.navigation.route) {
            case AppRoute::player:
                // A downloaded title returns to the series page it was picked from while a series
                // key is set, otherwise to the download list.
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
                // The search origin is used once. Resetting it to home means a later visit that
                // records no origin of its own goes back to home, not to an old search.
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
            // Home has no case of its own, so back from home leads to profiles, and on profiles it
            // changes nothing.
            default: state.navigation.route = AppRoute::profiles; break;
        }
    });
}

void NavigationFeature::dismissError() {
    core_.set([](AppState& state) { state.navigation.notice.reset(); });
}

// Ids start at 1 and only count up, so a late call with the id of a closed screen cannot reach a
// newer screen's guard. A new guard starts clean.
unsigned long long NavigationFeature::registerLeaveGuard() {
    const auto id = nextLeaveGuard_++;
    core_.set([id](AppState& state) { state.navigation.leaveGuards[id] = false; });
    return id;
}

void NavigationFeature::setLeaveGuardDirty(unsigned long long guard, bool dirty) {
    const auto& guards = state().navigation.leaveGuards;
    const auto found = guards.find(guard);
    // An unknown id must stop here, since the indexed write below would create an entry for a
    // screen that is gone, and a dirty one would hold up every later leave. An unchanged value
    // stops too, which spares a state update for each repeated report.
    if (found == guards.end() || found->second == dirty) return;
    core_.set([&](AppState& state) { state.navigation.leaveGuards[guard] = dirty; });
}

void NavigationFeature::unregisterLeaveGuard(unsigned long long guard) {
    if (!state().navigation.leaveGuards.contains(guard)) return;
    core_.set([&](AppState& state) { state.navigation.leaveGuards.erase(guard); });
}

bool NavigationFeature::hasUnsavedInput() const {
    const auto& guards = state().navigation.leaveGuards;
    return std::any_of(guards.begin(), guards.end(), [](const auto& entry) { return entry.second; });
}

// The busy test inside the chosen move applies when the move runs, not when it is asked for. A
// move confirmed while busy is set therefore does nothing.
void NavigationFeature::leave(LeaveMove move) {
    leave([this, move] {
        switch (move) {
            case LeaveMove::back: back(); break;
            case LeaveMove::home: goHome(); break;
            case LeaveMove::profiles: goProfiles(); break;
        }
    });
}

void NavigationFeature::leave(std::function<void()> move) {
    if (!hasUnsavedInput()) {
        // A guard can turn clean while the question is still open. A new leave then goes through
        // at once and withdraws both the old move and the question.
        pendingLeave_ = nullptr;
        if (state().navigation.leaveAsked) core_.set([](AppState& state) { state.navigation.leaveAsked = false; });
        move();
        return;
    }
    // Only one move can wait, so asking again replaces the earlier one.
    pendingLeave_ = std::move(move);
    core_.set([](AppState& state) { state.navigation.leaveAsked = true; });
}

void NavigationFeature::confirmLeave() {
    if (!state().navigation.leaveAsked) return;
    // Taken out before it runs, because the move may call leaveDeepScreen, which empties
    // pendingLeave_, or leave, which may store another move there.
    auto move = std::exchange(pendingLeave_, nullptr);
    core_.set([](AppState& state) {
        state.navigation.leaveAsked = false;
        // Marked clean so that a move which itself calls leave is not asked about again. The
        // entries stay registered.
        for (auto& [guard, dirty] : state.navigation.leaveGuards) dirty = false;
    });
    if (move) move();
}

// The guards stay dirty, so the next leave asks again.
void NavigationFeature::cancelLeave() {
    pendingLeave_ = nullptr;
    core_.set([](AppState& state) { state.navigation.leaveAsked = false; });
}

void NavigationFeature::setReturnFocus(std::string screenKey, std::optional<std::string> controlKey) {
    core_.set([&](AppState& state) {
        if (controlKey) {
            state.navigation.returnFocus[screenKey] = *controlKey;
        } else {
            state.navigation.returnFocus.erase(screenKey);
        }
    });
}

}  // namespace zuno
