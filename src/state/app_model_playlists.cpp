// AppModel: adding, editing, deleting, choosing and refreshing playlists, and the import screen.

#include "state/app_model.h"

#include "base/text.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "data/storage/active_playlist_store.h"
#include "data/catalog/guide_repository.h"
#include "data/catalog/refresh_scheduler.h"
#include "data/sync/sync_engine.h"
#include "state/features/browse_feature.h"
#include "state/services.h"

namespace zuno {

namespace {

PlaylistImportProgress freshReport(std::string name, std::optional<std::string> id,
                                   ImportStage stage = ImportStage::VALIDATING) {
    PlaylistImportProgress report;
    report.playlistName = std::move(name);
    report.playlistId = std::move(id);
    report.stage = stage;
    return report;
}

bool failed(const std::optional<PlaylistImportProgress>& report) {
    return report && report->stage == ImportStage::FAILED;
}

}  // namespace

void AppModel::addPlaylistScreen() {
    set([](AppState& state) {
        state.navigation.notice.reset();
        state.playlists.playlistForm = PlaylistInput{};
        state.playlists.importProgress.reset();
        state.navigation.route = AppRoute::addPlaylist;
    });
}

void AppModel::updatePlaylistDraft(PlaylistInput input) {
    set([&](AppState& state) { state.playlists.playlistForm = std::move(input); });
}

void AppModel::addPlaylist(PlaylistInput input) {
    if (state().navigation.busy) return;
    set([&](AppState& state) {
        state.navigation.notice.reset();
        state.playlists.playlistForm = input;
        state.playlists.importProgress = freshReport(std::string(text::trim(input.name)), std::nullopt);
        state.navigation.route = AppRoute::initialSync;
    });
    mutate(addPlaylistTask(std::move(input)));
}

Task<void> AppModel::addPlaylistTask(PlaylistInput input) {
    std::string id;
    try {
        id = co_await services_.playlists().add(
            input, [this](const PlaylistImportProgress& report) {
                set([&](AppState& state) { state.playlists.importProgress = report; });
            });
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.route = AppRoute::addPlaylist; });
        throw;
    }
    set([](AppState& state) { state.playlists.playlistForm = PlaylistInput{}; });
    if (failed(state().playlists.importProgress)) co_return;
    showHome();
    browse_->startGuideRefresh(id, false);
}

void AppModel::editPlaylistScreen(const Playlist& playlist) {
    mutate(editPlaylistTask(playlist.id));
}

Task<void> AppModel::editPlaylistTask(std::string id) {
    set([](AppState& state) { state.navigation.notice.reset(); });
    auto form = co_await services_.playlists().editable(id);
    set([&](AppState& state) {
        state.playlists.playlistForm = std::move(form);
        state.playlists.editingPlaylistId = id;
        state.navigation.route = AppRoute::editPlaylist;
    });
}

void AppModel::savePlaylist(PlaylistInput input) {
    if (!state().playlists.editingPlaylistId || state().navigation.busy) return;
    set([&](AppState& state) {
        state.playlists.playlistForm = input;
        state.navigation.notice.reset();
    });
    mutate(savePlaylistTask(*state().playlists.editingPlaylistId, std::move(input)));
}

Task<void> AppModel::savePlaylistTask(std::string id, PlaylistInput input) {
    const bool refresh = co_await services_.playlists().update(id, input);
    set([](AppState& state) {
        state.playlists.playlistForm = PlaylistInput{};
        state.playlists.editingPlaylistId.reset();
        state.navigation.route = AppRoute::playlists;
    });
    if (refresh) refreshPlaylist(id);
}

void AppModel::deletePlaylist(std::string id) {
    mutate(deletePlaylistTask(std::move(id)));
}

Task<void> AppModel::deletePlaylistTask(std::string id) {
    co_await services_.playlists().remove(id);
    forgetScheduled(id);
    if (state().playlists.activePlaylistId == id) {
        services_.activePlaylist().select(std::nullopt, false);
        set([](AppState& state) { state.playlists.activePlaylistId.reset(); });
    }
}

void AppModel::selectPlaylist(const Playlist& playlist) {
    mutate(selectPlaylistTask(playlist.id));
}

Task<void> AppModel::selectPlaylistTask(std::string id) {
    services_.activePlaylist().select(id);
    set([&](AppState& state) { state.playlists.activePlaylistId = id; });
    browse_->openPlaylist(id);
    co_return;
}

void AppModel::refreshPlaylist(std::string id) { spawn(refreshPlaylistTask(std::move(id)), "refresh playlist"); }

Task<void> AppModel::refreshPlaylistTask(std::string id) {
    try {
        co_await services_.refreshPlaylist(id);
    } catch (const ProviderException&) {
        // The playlist's own error field shows it.
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.notice = UserMessage(errorText::refreshPlaylist); });
    }
}

void AppModel::clearAndRefreshPlaylist(std::string id) {
    set([](AppState& state) { state.navigation.notice.reset(); });
    spawn(
        [](AppModel* self, std::string id) -> Task<void> {
            try {
                co_await self->services_.playlists().clearSaved(id);
            } catch (const std::exception&) {
                self->set([](AppState& state) { state.navigation.notice = UserMessage(errorText::clearCatalog); });
                co_return;
            }
            self->refreshPlaylist(id);
        }(this, std::move(id)),
        "clear and refresh playlist");
}

void AppModel::cancelPlaylistRefresh(const std::string& id) { services_.playlists().cancelSync(id); }

void AppModel::retryImport(bool clear) {
    if (!state().playlists.importProgress || !state().playlists.importProgress->playlistId || state().navigation.busy) return;
    const std::string name = state().playlists.importProgress->playlistName;
    const std::string id = *state().playlists.importProgress->playlistId;
    set([&](AppState& state) {
        state.navigation.notice.reset();
        state.playlists.importProgress = freshReport(name, id);
    });
    mutate(retryImportTask(name, id, clear));
}

Task<void> AppModel::retryImportTask(std::string name, std::string id, bool clear) {
    if (clear) {
        bool cleared = true;
        try {
            co_await services_.playlists().clearSaved(id);
        } catch (const std::exception&) {
            cleared = false;
        }
        if (!cleared) {
            set([&](AppState& state) {
                state.playlists.importProgress = freshReport(name, id, ImportStage::FAILED);
                state.playlists.importProgress->error = UserMessage(errorText::clearCatalog);
            });
            co_return;
        }
    }
    try {
        co_await services_.playlists().sync(id, true, [this](const PlaylistImportProgress& report) {
            set([&](AppState& state) { state.playlists.importProgress = report; });
        });
    } catch (const ProviderException&) {
        // The failed report shows it.
    }
    if (failed(state().playlists.importProgress)) co_return;
    forgetScheduled(id);
    showHome();
    browse_->startGuideRefresh(id, true);
}

void AppModel::cancelImport() {
    if (state().playlists.importProgress && state().playlists.importProgress->playlistId) {
        services_.playlists().cancelSync(*state().playlists.importProgress->playlistId);
    }
}

Task<void> AppModel::refreshStaleGuides() { co_await services_.guide().refreshStale(); }

void AppModel::forgetScheduled(const std::string& playlistId) { services_.scheduler().forget(playlistId); }

void AppModel::notifyForeground() { services_.syncEngine().onForeground(); }

void AppModel::refreshStale() {
    notifyForeground();
    if (staleRefreshRunning_) return;
    staleRefreshRunning_ = true;
    spawn(refreshStaleTask(), "refresh stale playlists");
}

Task<void> AppModel::refreshStaleTask() {
    try {
        co_await services_.playlists().refreshStale();
        co_await refreshStaleGuides();
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.notice = UserMessage(errorText::refreshPlaylists); });
    }
    staleRefreshRunning_ = false;
}

}  // namespace zuno
