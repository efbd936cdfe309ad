/*
 * Carries out the user's actions on playlists and keeps the active and selected ids in line with
 * the list. Most actions prepare the state and then hand a coroutine either to core_.mutate or,
 * for refreshes that catch their own failures, to core_.spawn. Adding and retrying write their
 * progress to importProgress, and its last stage decides whether the task goes on to the home
 * screen and a guide refresh. When the playlists store changes, the list is read again and both
 * ids are checked against it.
 */
#include "state/features/playlists_feature.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/text.h"
#include "data/catalog/guide_repository.h"
#include "data/catalog/refresh_scheduler.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "data/storage/active_playlist_store.h"
#include "data/sync/sync_engine.h"
#include "state/features/browse_feature.h"
#include "state/features/navigation_feature.h"

namespace zuno {

namespace {

bool hasPlaylist(const std::vector<Playlist>& playlists, const std::string& id) {
    return std::any_of(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.id == id; });
}

// Replaces the whole report, so a retry does not carry over an earlier error. An add passes no id,
// and until a report brings one, cancelImport and retryImport do nothing.
PlaylistImportProgress freshReport(std::string name, std::optional<std::string> id,
                                   ImportStage stage = ImportStage::VALIDATING) {
    PlaylistImportProgress report;
    report.playlistName = std::move(name);
    report.playlistId = std::move(id);
    report.stage = stage;
    return report;
}

// No report at all counts as not failed.
bool failed(const std::optional<PlaylistImportProgress>& report) {
    return report && report->stage == ImportStage::FAILED;
}

}  // namespace

PlaylistsFeature::PlaylistsFeature(ModelCore& core, PlaylistRepository& playlists, ActivePlaylistStore& activePlaylist,
                                   GuideRepository& guide, RefreshScheduler& scheduler, SyncEngine& syncEngine,
                                   RefreshPlaylist refreshPlaylistNow, NavigationFeature& navigation,
                                   BrowseFeature& browse)
    : core_(core), playlists_(playlists), activePlaylist_(activePlaylist), guide_(guide), scheduler_(scheduler),
      syncEngine_(syncEngine), refreshPlaylistNow_(std::move(refreshPlaylistNow)), navigation_(navigation),
      browse_(browse) {
    // No task here edits the list in the state; additions, changes and deletions show up through
    // this reread.
    core_.addStoreReaction({Store::playlists}, [this](const std::set<Store>&) { core_.spawn(loadPlaylists(), "load playlists"); });
}

Task<void> PlaylistsFeature::loadPlaylists() {
    // Set only by the callback that applies the list, so it stays false when the load does not get
    // that far. It is shared because the callback and this coroutine both hold it.
    auto read = std::make_shared<bool>(false);
    // Made apart from the co_await: GCC 12 destroys closure temporaries of an awaited call twice.
    auto loading = core_.load<std::vector<Playlist>>(
        playlistRequests_, [this] { return playlists_.playlists(); },
        [read](AppState& state, std::vector<Playlist>& playlists) {
            state.playlists.playlists = std::move(playlists);
            *read = true;
        });
    co_await std::move(loading);
    // Called after a failed read too, since activePlaylistLoaded has to turn true either way.
    applyActivePlaylist(*read);
}

// Works in three steps: publish the stored choice if the list knows it, forget a stored choice
// that is gone, then leave screens whose selected playlist is gone.
void PlaylistsFeature::applyActivePlaylist(bool playlistsRead) {
    std::optional<std::string> stored;
    try {
        stored = activePlaylist_.get();
    } catch (const std::exception&) {
        core_.set([](AppState& state) {
            state.navigation.notice = UserMessage(errorText::readActivePlaylist);
            // True on this path as well: it says that the attempt is over, not that there is an
            // active playlist.
            state.playlists.activePlaylistLoaded = true;
        });
        return;
    }
    const bool known = stored && hasPlaylist(state().playlists.playlists, *stored);
    core_.set([&](AppState& state) {
        // A choice missing from the list is dropped from the state at once but not yet from the
        // store. If the store says A and the first read fails with an empty list, no playlist is
        // active for now, and the next good read brings A back.
        state.playlists.activePlaylistId = known ? stored : std::nullopt;
        state.playlists.activePlaylistLoaded = true;
    });
    // Only forget the stored choice when the list was really read: a failed read must not lose it.
    if (stored && !known && playlistsRead) {
        // A failure can be ignored: the state is already right, and the stale choice is found and
        // dropped again after the next read.
        try {
            activePlaylist_.select(std::nullopt, false);
        } catch (const std::exception&) {
        }
    }
    if (state().playlists.selectedPlaylistId && !hasPlaylist(state().playlists.playlists, *state().playlists.selectedPlaylistId)) {
        core_.set([](AppState& state) {
            state.playlists.selectedPlaylistId.reset();
            state.detail.selectedId.reset();
        });
        const auto route = state().navigation.route;
        // These screens show something from the vanished playlist. A local copy in the player does
        // not need it and keeps playing. The selection is cleared first because showHome then sets
        // it to the active playlist.
        if (route == AppRoute::browsePlaylist || route == AppRoute::detail ||
            (route == AppRoute::player && !state().playback.playingOffline)) {
            navigation_.showHome();
        }
    }
}

void PlaylistsFeature::addPlaylistScreen() {
    core_.set([](AppState& state) {
        state.navigation.notice.reset();
        state.playlists.playlistForm = PlaylistInput{};
        state.playlists.importProgress.reset();
        state.navigation.route = AppRoute::addPlaylist;
    });
}

void PlaylistsFeature::updatePlaylistDraft(PlaylistInput input) {
    core_.set([&](AppState& state) { state.playlists.playlistForm = std::move(input); });
}

void PlaylistsFeature::addPlaylist(PlaylistInput input) {
    // Tested before the state is touched, or a second call would replace the report and the route
    // of the action still running.
    if (state().navigation.busy) return;
    core_.set([&](AppState& state) {
        state.navigation.notice.reset();
        // Copied here and moved into the task below, so the form can show the same input again if
        // the add fails.
        state.playlists.playlistForm = input;
        state.playlists.importProgress = freshReport(std::string(text::trim(input.name)), std::nullopt);
        state.navigation.route = AppRoute::initialSync;
    });
    core_.mutate(addPlaylistTask(std::move(input)));
}

// There are two ways to fail. An exception leads back to the form with its input kept, and is
// passed on to the caller. A returned id with a failed report stays on the import screen, where
// retryImport can take over once the report carries an id.
Task<void> PlaylistsFeature::addPlaylistTask(PlaylistInput input) {
    std::string id;
    try {
        id = co_await playlists_.add(
            input, [this](const PlaylistImportProgress& report) {
                core_.set([&](AppState& state) { state.playlists.importProgress = report; });
            });
    } catch (const std::exception&) {
        core_.set([](AppState& state) { state.navigation.route = AppRoute::addPlaylist; });
        throw;
    }
    // The form is emptied even when the import failed, because add has returned an id and a retry
    // works from that, not from the input.
    core_.set([](AppState& state) { state.playlists.playlistForm = PlaylistInput{}; });
    if (failed(state().playlists.importProgress)) co_return;
    navigation_.showHome();
    browse_.startGuideRefresh(id, false);
}

void PlaylistsFeature::editPlaylistScreen(const Playlist& playlist) {
    core_.mutate(editPlaylistTask(playlist.id));
}

Task<void> PlaylistsFeature::editPlaylistTask(std::string id) {
    core_.set([](AppState& state) { state.navigation.notice.reset(); });
    // Read before the route changes, so the edit screen opens with its form filled, and a failed
    // read leaves the user where they were. savePlaylist refuses to run without the id set below.
    auto form = co_await playlists_.editable(id);
    core_.set([&](AppState& state) {
        state.playlists.playlistForm = std::move(form);
        state.playlists.editingPlaylistId = id;
        state.navigation.route = AppRoute::editPlaylist;
    });
}

void PlaylistsFeature::savePlaylist(PlaylistInput input) {
    if (!state().playlists.editingPlaylistId || state().navigation.busy) return;
    core_.set([&](AppState& state) {
        state.playlists.playlistForm = input;
        state.navigation.notice.reset();
    });
    // The id is copied into the task, which later resets the field it came from.
    core_.mutate(savePlaylistTask(*state().playlists.editingPlaylistId, std::move(input)));
}

// If update throws, the form and the editing id remain, so the same edit can be saved again. The
// refresh starts only when update asks for it, after the screen has closed.
Task<void> PlaylistsFeature::savePlaylistTask(std::string id, PlaylistInput input) {
    const bool refresh = co_await playlists_.update(id, input);
    core_.set([](AppState& state) {
        state.playlists.playlistForm = PlaylistInput{};
        state.playlists.editingPlaylistId.reset();
        state.navigation.route = AppRoute::playlists;
    });
    if (refresh) refreshPlaylist(id);
}

void PlaylistsFeature::deletePlaylist(std::string id) {
    core_.mutate(deletePlaylistTask(std::move(id)));
}

// Removal comes first; if it throws, the active choice and the schedule stay untouched. A selected
// id that pointed at the playlist is not cleared here but in applyActivePlaylist, after the list
// is read again.
Task<void> PlaylistsFeature::deletePlaylistTask(std::string id) {
    co_await playlists_.remove(id);
    forgetScheduled(id);
    if (state().playlists.activePlaylistId == id) {
        activePlaylist_.select(std::nullopt, false);
        core_.set([](AppState& state) { state.playlists.activePlaylistId.reset(); });
    }
}

void PlaylistsFeature::selectPlaylist(const Playlist& playlist) {
    core_.mutate(selectPlaylistTask(playlist.id));
}

// Nothing is awaited; it is a coroutine so that core_.mutate can take it. The store is written
// first, so a failed write changes neither the active playlist nor the screen.
Task<void> PlaylistsFeature::selectPlaylistTask(std::string id) {
    activePlaylist_.select(id);
    core_.set([&](AppState& state) { state.playlists.activePlaylistId = id; });
    browse_.openPlaylist(id);
    co_return;
}

void PlaylistsFeature::refreshPlaylist(std::string id) { core_.spawn(refreshPlaylistTask(std::move(id)), "refresh playlist"); }

// Runs detached from its caller, so failures are dealt with here and only those not from a
// provider become a notice.
Task<void> PlaylistsFeature::refreshPlaylistTask(std::string id) {
    try {
        co_await refreshPlaylistNow_(id);
    } catch (const ProviderException&) {
        // The playlist's own error field shows it.
    } catch (const std::exception&) {
        core_.set([](AppState& state) { state.navigation.notice = UserMessage(errorText::refreshPlaylist); });
    }
}

void PlaylistsFeature::clearAndRefreshPlaylist(std::string id) {
    core_.set([](AppState& state) { state.navigation.notice.reset(); });
    core_.spawn(clearAndRefreshTask(std::move(id)), "clear and refresh playlist");
}

Task<void> PlaylistsFeature::clearAndRefreshTask(std::string id) {
    try {
        co_await playlists_.clearSaved(id);
    } catch (const std::exception&) {
        core_.set([](AppState& state) { state.navigation.notice = UserMessage(errorText::clearCatalog); });
        // A failed clear ends the action, so the refresh never starts on a catalogue that was
        // meant to be emptied first.
        co_return;
    }
    refreshPlaylist(id);
}

void PlaylistsFeature::cancelPlaylistRefresh(const std::string& id) { playlists_.cancelSync(id); }

void PlaylistsFeature::retryImport(bool clear) {
    // An add that failed before it got an id cannot be retried from here; it has to go through the
    // form again.
    if (!state().playlists.importProgress || !state().playlists.importProgress->playlistId || state().navigation.busy) return;
    // Copied out because the update below replaces the report they live in.
    const std::string name = state().playlists.importProgress->playlistName;
    const std::string id = *state().playlists.importProgress->playlistId;
    core_.set([&](AppState& state) {
        state.navigation.notice.reset();
        // Also removes the old FAILED stage, which the task's final check would otherwise take for
        // the result of this attempt if no new report came.
        state.playlists.importProgress = freshReport(name, id);
    });
    core_.mutate(retryImportTask(name, id, clear));
}

Task<void> PlaylistsFeature::retryImportTask(std::string name, std::string id, bool clear) {
    if (clear) {
        bool cleared = true;
        try {
            co_await playlists_.clearSaved(id);
        } catch (const std::exception&) {
            cleared = false;
        }
        if (!cleared) {
            core_.set([&](AppState& state) {
                // The failure is put in the report rather than in a notice, and the report keeps
                // the id so that another retry is possible.
                state.playlists.importProgress = freshReport(name, id, ImportStage::FAILED);
                state.playlists.importProgress->error = UserMessage(errorText::clearCatalog);
            });
            co_return;
        }
    }
    try {
        co_await playlists_.sync(id, true, [this](const PlaylistImportProgress& report) {
            core_.set([&](AppState& state) { state.playlists.importProgress = report; });
        });
    } catch (const ProviderException&) {
        // The failed report shows it.
    }
    // A ProviderException ends up here as well, so this check is what keeps a failed import on its
    // screen. Other exceptions have already left the task.
    if (failed(state().playlists.importProgress)) co_return;
    forgetScheduled(id);
    navigation_.showHome();
    browse_.startGuideRefresh(id, true);
}

// Only passes on the request. The report and the route are left to the import task still running,
// which ends in its own way.
void PlaylistsFeature::cancelImport() {
    if (state().playlists.importProgress && state().playlists.importProgress->playlistId) {
        playlists_.cancelSync(*state().playlists.importProgress->playlistId);
    }
}

Task<void> PlaylistsFeature::refreshStaleGuides() { co_await guide_.refreshStale(); }

void PlaylistsFeature::forgetScheduled(const std::string& playlistId) { scheduler_.forget(playlistId); }

void PlaylistsFeature::notifyForeground() { syncEngine_.onForeground(); }

void PlaylistsFeature::refreshStale() {
    // Sent on each call, even when a refresh is already running and the rest is skipped.
    notifyForeground();
    if (staleRefreshRunning_) return;
    // Set before the task is spawned, so a second call in the meantime cannot start another.
    staleRefreshRunning_ = true;
    core_.spawn(refreshStaleTask(), "refresh stale playlists");
}

Task<void> PlaylistsFeature::refreshStaleTask() {
    try {
        co_await playlists_.refreshStale();
        // Guides come after playlists, and an exception from the playlist refresh skips them for
        // this round.
        co_await refreshStaleGuides();
    } catch (const std::exception&) {
        core_.set([](AppState& state) { state.navigation.notice = UserMessage(errorText::refreshPlaylists); });
    }
    // Reached after a caught failure too; if it stayed true, no later refresh would start.
    staleRefreshRunning_ = false;
}

}  // namespace zuno
