// AppModel: the programme guide, the refresh scheduler and the sync engine's foreground signal.

#include "state/app_model.h"

#include "data/catalog/guide_repository.h"
#include "data/catalog/refresh_scheduler.h"
#include "data/sync/sync_engine.h"
#include "state/services.h"

namespace zuno {

// Reads the programmes and the refresh status of the selected playlist's guide into the guide
// slice, and starts refreshes of the stored guide. A load fixes its playlist when it is called,
// fetches from the guide repository and then replaces its field of the slice. A refresh runs as
// separate spawned work and does not touch the state here, so its results show only once the loads
// run again.
void AppModel::loadGuideProgrammes() {
    // The id and the library are captured by value, so a selection that changes before the work
    // runs does not mix one playlist's id with another's library.
    spawn(load<std::map<std::string, std::vector<Programme>>>(
              requests_.guideProgrammes,
              [this, id = state().playlists.selectedPlaylistId, library = state().browse.library]()
                  -> Task<std::map<std::string, std::vector<Programme>>> {
                  std::map<std::string, std::vector<Programme>> none;
                  // Outside the live library, or with no playlist selected, the result is an empty
                  // map; applying it clears the programmes of an earlier selection. The test of id
                  // also guards the dereference below.
                  if (library != Library::LIVE || !id) return readyTask(std::move(none));
                  return readyTask(services_.guide().programmes(*id));
              },
              [](AppState& state, std::map<std::string, std::vector<Programme>>& guide) {
                  state.guide.guide = std::move(guide);
              }),
          "load guide programmes");
}

// Unlike the programmes, the status is asked for in every library, and with no selection the
// repository is queried with an empty id.
void AppModel::loadGuideStatus() {
    spawn(load<std::optional<GuideStatus>>(
              requests_.guideStatus,
              [this, id = state().playlists.selectedPlaylistId.value_or("")]() -> Task<std::optional<GuideStatus>> {
                  return readyTask(services_.guide().status(id));
              },
              [](AppState& state, std::optional<GuideStatus>& status) { state.guide.guideStatus = std::move(status); }),
          "load guide status");
}

void AppModel::refreshGuideIfStale(const std::string& playlistId) { startGuideRefresh(playlistId, false); }

void AppModel::refreshGuide() {
    if (state().playlists.selectedPlaylistId) startGuideRefresh(*state().playlists.selectedPlaylistId, true);
}

void AppModel::startGuideRefresh(const std::string& playlistId, bool force) {
    spawn(ignoreFailure(syncGuide(playlistId, force)), "refresh guide");
}

// The id is a by-value parameter because the coroutine may outlive the caller's string; the copy
// lives in its own frame.
Task<void> AppModel::syncGuide(std::string playlistId, bool force) {
    co_await services_.guide().sync(std::move(playlistId), force);
}

Task<void> AppModel::refreshStaleGuides() { co_await services_.guide().refreshStale(); }

void AppModel::forgetScheduled(const std::string& playlistId) { services_.scheduler().forget(playlistId); }

void AppModel::notifyForeground() { services_.syncEngine().onForeground(); }

}  // namespace zuno
