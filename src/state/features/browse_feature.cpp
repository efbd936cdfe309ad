/*
 * Keeps the browser's part of the app state in step with what the user picks and what the stores
 * hold. Filter and library actions change the state; reactions set up in the constructor compare
 * it with the state before and start loads, whose results are written back. Each kind of load has
 * its own request tracker, so loads of different kinds do not displace each other. Opening a title
 * and refreshing the guide go beyond this loop and call the detail and playback features or the
 * guide repository directly.
 */
#include "state/features/browse_feature.h"

#include <exception>
#include <utility>

#include "data/catalog/browsing_repository.h"
#include "data/catalog/guide_repository.h"
#include "data/providers/playlist_repository.h"
#include "state/features/detail_feature.h"
#include "state/features/playback_feature.h"

namespace zuno {

namespace {

// No category, text, favourites or history filter.
void clearFilter(BrowseSlice& browse) {
    browse.categoryId.reset();
    browse.query.clear();
    browse.favoritesOnly = false;
    browse.historyOnly = false;
}

// A list filtered anew: from the top, with no title selected.
void restartList(AppState& state) {
    // Wipes all four filters, so a caller that wants one of its own sets it after this call. The
    // library is left as it is.
    clearFilter(state.browse);
    state.browse.focusIndex = 0;
    state.detail.selectedId.reset();
}

}  // namespace

BrowseFeature::BrowseFeature(ModelCore& core, BrowsingRepository& browsing, PlaylistRepository& playlists,
                             GuideRepository& guide, DetailFeature& detail, PlaybackFeature& playback)
    : core_(core), browsing_(browsing), playlists_(playlists), guide_(guide), detail_(detail), playback_(playback) {
    // These slices hold the fields that browseRequest() reads. They also change for other reasons,
    // so reloadFor compares before and after and reloads only what is affected.
    core_.addReaction({Slice::playlists, Slice::browse, Slice::profiles, Slice::settings},
                      [this](const AppState& before, SliceMask) { reloadFor(before); });
    using enum Store;
    core_.addStoreReaction({items, categories, playlists}, [this](const std::set<Store>&) {
        loadCategories();
        loadSortAvailability();
    });
    // Favourites and progress matter to the list only while it is filtered by them. With
    // favoritesOnly false, marking a favourite reloads nothing here; a change to the items always
    // reloads.
    core_.addStoreReaction({items, favorites, progress}, [this](const std::set<Store>& stores) {
        const BrowseSlice& browse = state().browse;
        if (stores.contains(items) || (stores.contains(favorites) && browse.favoritesOnly) ||
            (stores.contains(progress) && browse.historyOnly)) {
            // False keeps the present list on screen until the new one arrives, so a change in the
            // background does not blank the page.
            loadBrowse(false);
        }
    });
    core_.addStoreReaction({guideStatus}, [this](const std::set<Store>&) { loadGuideStatus(); });
    core_.addStoreReaction({programmes, items}, [this](const std::set<Store>&) { loadGuideProgrammes(); });
}

// Starts the loads that a state change calls for. Moving to another library reloads the list,
// categories, programmes and sort choices, but not the guide status, which depends on the playlist
// alone. A new search text reloads just the list.
void BrowseFeature::reloadFor(const AppState& before) {
    const AppState& after = state();
    // Looks up the sort of the library browsed in the given state, so changing the sort of a
    // library that is not on screen compares equal and causes no reload.
    const auto titleSort = [](const AppState& state) { return state.settings.sorts.of(state.browse.library).titles; };
    const bool playlistChanged = before.playlists.selectedPlaylistId != after.playlists.selectedPlaylistId;
    const bool libraryChanged = before.browse.library != after.browse.library;
    const bool browseChanged = playlistChanged || libraryChanged ||
                               before.profiles.activeProfileId != after.profiles.activeProfileId ||
                               before.browse.categoryId != after.browse.categoryId ||
                               before.browse.query != after.browse.query ||
                               before.browse.favoritesOnly != after.browse.favoritesOnly ||
                               before.browse.historyOnly != after.browse.historyOnly;
    if (browseChanged || titleSort(before) != titleSort(after)) loadBrowse(true);
    if (playlistChanged || libraryChanged) {
        loadCategories();
        loadGuideProgrammes();
        loadSortAvailability();
    }
    if (playlistChanged) loadGuideStatus();
}

// A snapshot of the state at the time of the call. A missing playlist or profile becomes an empty
// id, while a missing category stays unset.
BrowseRequest BrowseFeature::browseRequest() const {
    return BrowseRequest{.playlistId = state().playlists.selectedPlaylistId.value_or(""),
                         .library = state().browse.library,
                         .categoryId = state().browse.categoryId,
                         .query = state().browse.query,
                         .profileId = state().profiles.activeProfileId.value_or(""),
                         .favorites = state().browse.favoritesOnly,
                         .history = state().browse.historyOnly,
                         .sort = state().settings.sorts.of(state().browse.library).titles};
}

void BrowseFeature::loadBrowse(bool showLoading) {
    if (showLoading) {
        // Unset items mean that the list is loading, as opposed to a list that was read and is
        // empty. The old failure flag goes too, so a retry does not show the error while it runs.
        core_.set([](AppState& state) {
            state.browse.items.reset();
            state.browse.itemsFailed = false;
        });
    }
    // The request is built here, when the load starts, so later changes to the filter cannot alter
    // a read that is under way; they start a load of their own.
    core_.spawn(core_.load<std::shared_ptr<const std::vector<CatalogItem>>>(
              requests_.browse, [this, request = browseRequest()] { return browsing_.browse(request); },
              [](AppState& state, std::shared_ptr<const std::vector<CatalogItem>>& items) {
                  state.browse.items = SharedValue<std::vector<CatalogItem>>(std::move(items));
                  state.browse.itemsFailed = false;
              },
              [](AppState& state) {
                  // An empty list rather than an unset one: leaving it unset would look like
                  // loading without end. The flag tells this apart from a list that has no titles.
                  state.browse.items.emplace();
                  state.browse.itemsFailed = true;
              }),
          "load browse list");
}

void BrowseFeature::loadCategories() {
    core_.spawn(core_.load<std::vector<Category>>(
              requests_.categories,
              [this, id = state().playlists.selectedPlaylistId, library = state().browse.library]() -> Task<std::vector<Category>> {
                  return readCategories(id, library);
              },
              [](AppState& state, std::vector<Category>& categories) { state.browse.categories = std::move(categories); },
              [](AppState& state) { state.browse.categories = {}; }),
          "load categories");
}

// Takes its arguments by value because a coroutine may still run after the caller's variables are
// gone. Without a playlist, or when the repository gives no result, the list is empty; an
// exception reaches the failure handler in loadCategories, which empties it as well.
Task<std::vector<Category>> BrowseFeature::readCategories(std::optional<std::string> playlistId, Library library) {
    std::vector<Category> categories;
    if (!playlistId) co_return categories;
    auto found = co_await playlists_.categories(*playlistId, library);
    if (found) categories = std::move(*found);
    co_return categories;
}

void BrowseFeature::loadSortAvailability() {
    core_.spawn(core_.load<SortAvailability>(
              requests_.sortAvailability,
              [this, id = state().playlists.selectedPlaylistId, library = state().browse.library]() -> Task<SortAvailability> {
                  if (!id) return readyTask(SortAvailability::none());
                  return playlists_.sortAvailability(*id, library);
              },
              [](AppState& state, SortAvailability& availability) { state.browse.sortAvailability = availability; }),
          "load sort availability");
}

void BrowseFeature::openPlaylist(const std::string& id) {
    core_.set([&](AppState& state) {
        // Playlist, library, filter and route change together, so that no list is requested for
        // the new playlist with the old one's category.
        state.navigation.notice.reset();
        state.playlists.selectedPlaylistId = id;
        state.browse.library = Library::LIVE;
        restartList(state);
        state.navigation.browseOrigin = AppRoute::home;
        state.navigation.route = AppRoute::browsePlaylist;
    });
    // The reactions only read the guide already stored. Bringing it up to date has to be asked for
    // here, as in selectLibrary.
    refreshGuideIfStale(id);
}

void BrowseFeature::browseActivePlaylist() {
    if (state().playlists.activePlaylistId) openPlaylist(*state().playlists.activePlaylistId);
}

void BrowseFeature::selectLibrary(Library library) {
    // Choosing the library already shown keeps its filter, focus and selected title.
    if (library == state().browse.library) return;
    core_.set([library](AppState& state) {
        restartList(state);
        state.browse.library = library;
    });
    if (library == Library::LIVE && state().playlists.selectedPlaylistId) refreshGuideIfStale(*state().playlists.selectedPlaylistId);
}

void BrowseFeature::filterCategory(std::optional<std::string> categoryId) {
    core_.set([&](AppState& state) {
        restartList(state);
        state.browse.categoryId = std::move(categoryId);
    });
}

void BrowseFeature::search(std::string text) {
    // Does not call restartList, so the text narrows the present filter: with favoritesOnly set,
    // searching for "news" requests favourites matching "news". The other filter actions clear the
    // text.
    core_.set([&](AppState& state) {
        state.browse.query = std::move(text);
        state.browse.focusIndex = 0;
        state.detail.selectedId.reset();
    });
}

void BrowseFeature::showFavorites() {
    core_.set([](AppState& state) {
        // The flag is set after restartList, which would clear it. That call also turns off the
        // history filter, so the two are not on together through these actions.
        restartList(state);
        state.browse.favoritesOnly = true;
    });
}

void BrowseFeature::showHistory() {
    core_.set([](AppState& state) {
        restartList(state);
        state.browse.historyOnly = true;
    });
}

// A retry changes no filter, so no reaction would run; the load is started directly.
void BrowseFeature::retryBrowse() { loadBrowse(true); }

void BrowseFeature::selectCategoryItem(const CatalogItem& item, int index) {
    // The line-up is the whole list as shown, in its order. If the list is not loaded it is empty,
    // and openItem drops it for titles that are not live channels.
    std::vector<std::string> ids;
    if (state().browse.items) {
        for (const auto& entry : **state().browse.items) ids.push_back(entry.id.str());
    }
    openItem(item, index, std::move(ids));
}

// Works on the state it is handed, so a caller can make this part of a larger change of its own.
void BrowseFeature::setBrowsingContext(AppState& state, const CatalogItem& item, Library library) {
    state.playlists.selectedPlaylistId = item.playlistId.str();
    state.browse.library = library;
    clearFilter(state.browse);
}

void BrowseFeature::openItem(const CatalogItem& item, int index, std::vector<std::string> lineup) {
    // A title opened from a list starts a new trail. Old frames left in place could send back to a
    // person page if the same title had once been opened from there.
    detail_.clearPeopleFrames();
    core_.set([&](AppState& state) {
        state.browse.focusIndex = index;
        state.navigation.detailOrigin = AppRoute::browsePlaylist;
        state.detail.seriesContextId.reset();
        state.detail.focusEpisodeId.reset();
        state.detail.selectedId = item.id;
        state.navigation.route = AppRoute::detail;
        // Cleared for other kinds, so that channels from an earlier live list do not stay on offer
        // while a film or series is open.
        state.playback.lineup = item.kind == ContentKind::LIVE ? std::move(lineup) : std::vector<std::string>{};
    });
    if (item.kind == ContentKind::LIVE) {
        core_.mutate(playback_.playChannel(item));
    } else {
        detail_.refreshDetails(item);
    }
}

void BrowseFeature::loadGuideProgrammes() {
    core_.spawn(core_.load<std::map<std::string, std::vector<Programme>>>(
              requests_.guideProgrammes,
              [this, id = state().playlists.selectedPlaylistId, library = state().browse.library]()
                  -> Task<std::map<std::string, std::vector<Programme>>> {
                  std::map<std::string, std::vector<Programme>> none;
                  // Outside the live library the result is an empty map, so leaving it also clears
                  // the programmes held in the state.
                  if (library != Library::LIVE || !id) return readyTask(std::move(none));
                  return readyTask(guide_.programmes(*id));
              },
              [](AppState& state, std::map<std::string, std::vector<Programme>>& guide) {
                  state.guide.guide = std::move(guide);
              }),
          "load guide programmes");
}

void BrowseFeature::loadGuideStatus() {
    core_.spawn(core_.load<std::optional<GuideStatus>>(
              requests_.guideStatus,
              [this, id = state().playlists.selectedPlaylistId.value_or("")]() -> Task<std::optional<GuideStatus>> {
                  return readyTask(guide_.status(id));
              },
              [](AppState& state, std::optional<GuideStatus>& status) { state.guide.guideStatus = std::move(status); }),
          "load guide status");
}

void BrowseFeature::refreshGuideIfStale(const std::string& playlistId) { startGuideRefresh(playlistId, false); }

void BrowseFeature::refreshGuide() {
    if (state().playlists.selectedPlaylistId) startGuideRefresh(*state().playlists.selectedPlaylistId, true);
}

void BrowseFeature::startGuideRefresh(const std::string& playlistId, bool force) {
    core_.spawn(syncGuide(playlistId, force), "refresh guide");
}

// Owns its copy of the id, since startGuideRefresh merely borrows the string and may return before
// the sync ends.
Task<void> BrowseFeature::syncGuide(std::string playlistId, bool force) {
    try {
        co_await guide_.sync(std::move(playlistId), force);
    } catch (const std::exception&) {
        // A guide refresh never reaches the notice; its status shows what happened.
    }
}

}  // namespace zuno
