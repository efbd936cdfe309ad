// AppModel: the playlist browser, the selected title and its detail page.

#include "state/app_model.h"

#include "data/catalog/browsing_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "state/features/detail_feature.h"
#include "state/features/playback_feature.h"
#include "state/services.h"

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
    clearFilter(state.browse);
    state.browse.focusIndex = 0;
    state.detail.selectedId.reset();
}

}  // namespace

BrowseRequest AppModel::browseRequest() const {
    return BrowseRequest{.playlistId = state().playlists.selectedPlaylistId.value_or(""),
                         .library = state().browse.library,
                         .categoryId = state().browse.categoryId,
                         .query = state().browse.query,
                         .profileId = state().profiles.activeProfileId.value_or(""),
                         .favorites = state().browse.favoritesOnly,
                         .history = state().browse.historyOnly,
                         .sort = state().settings.sorts.of(state().browse.library).titles};
}

// --- Loaders ---------------------------------------------------------------------------------

void AppModel::loadBrowse(bool showLoading) {
    if (showLoading) {
        set([](AppState& state) {
            state.browse.items.reset();
            state.browse.itemsFailed = false;
        });
    }
    spawn(load<std::vector<CatalogItem>>(
              requests_.browse, [this, request = browseRequest()] { return services_.browsing().browse(request); },
              [](AppState& state, std::vector<CatalogItem>& items) {
                  state.browse.items = std::move(items);
                  state.browse.itemsFailed = false;
              },
              [](AppState& state) {
                  state.browse.items.emplace();
                  state.browse.itemsFailed = true;
              }),
          "load browse list");
}

void AppModel::loadCategories() {
    spawn(load<std::vector<Category>>(
              requests_.categories,
              [this, id = state().playlists.selectedPlaylistId, library = state().browse.library]() -> Task<std::vector<Category>> {
                  return [](PlaylistRepository* playlists, std::optional<std::string> id,
                            Library library) -> Task<std::vector<Category>> {
                      std::vector<Category> categories;
                      if (!id) co_return categories;
                      auto found = co_await playlists->categories(*id, library);
                      if (found) categories = std::move(*found);
                      co_return categories;
                  }(&services_.playlists(), id, library);
              },
              [](AppState& state, std::vector<Category>& categories) { state.browse.categories = std::move(categories); },
              [](AppState& state) { state.browse.categories = {}; }),
          "load categories");
}

void AppModel::loadSortAvailability() {
    spawn(load<SortAvailability>(
              requests_.sortAvailability,
              [this, id = state().playlists.selectedPlaylistId, library = state().browse.library]() -> Task<SortAvailability> {
                  if (!id) return readyTask(SortAvailability::none());
                  return services_.playlists().sortAvailability(*id, library);
              },
              [](AppState& state, SortAvailability& availability) { state.browse.sortAvailability = availability; }),
          "load sort availability");
}



// --- Browser actions -------------------------------------------------------------------------

void AppModel::openPlaylist(const std::string& id) {
    set([&](AppState& state) {
        state.navigation.notice.reset();
        state.playlists.selectedPlaylistId = id;
        state.browse.library = Library::LIVE;
        restartList(state);
        state.navigation.browseOrigin = AppRoute::home;
        state.navigation.route = AppRoute::browsePlaylist;
    });
    refreshGuideIfStale(id);
}

void AppModel::browseActivePlaylist() {
    if (state().playlists.activePlaylistId) openPlaylist(*state().playlists.activePlaylistId);
}

void AppModel::selectLibrary(Library library) {
    if (library == state().browse.library) return;
    set([library](AppState& state) {
        restartList(state);
        state.browse.library = library;
    });
    if (library == Library::LIVE && state().playlists.selectedPlaylistId) refreshGuideIfStale(*state().playlists.selectedPlaylistId);
}

void AppModel::filterCategory(std::optional<std::string> categoryId) {
    set([&](AppState& state) {
        restartList(state);
        state.browse.categoryId = std::move(categoryId);
    });
}

void AppModel::search(std::string text) {
    set([&](AppState& state) {
        state.browse.query = std::move(text);
        state.browse.focusIndex = 0;
        state.detail.selectedId.reset();
    });
}

void AppModel::showFavorites() {
    set([](AppState& state) {
        restartList(state);
        state.browse.favoritesOnly = true;
    });
}

void AppModel::showHistory() {
    set([](AppState& state) {
        restartList(state);
        state.browse.historyOnly = true;
    });
}

void AppModel::retryBrowse() { loadBrowse(true); }

// --- Opening titles --------------------------------------------------------------------------

void AppModel::selectCategoryItem(const CatalogItem& item, int index) {
    std::vector<std::string> ids;
    if (state().browse.items) {
        for (const auto& entry : **state().browse.items) ids.push_back(entry.id.str());
    }
    openItem(item, index, std::move(ids));
}

void AppModel::setBrowsingContext(AppState& state, const CatalogItem& item, Library library) const {
    state.playlists.selectedPlaylistId = item.playlistId.str();
    state.browse.library = library;
    clearFilter(state.browse);
}

void AppModel::openItem(const CatalogItem& item, int index, std::vector<std::string> lineup) {
    detail_->clearPeopleFrames();
    set([&](AppState& state) {
        state.browse.focusIndex = index;
        state.navigation.detailOrigin = AppRoute::browsePlaylist;
        state.detail.seriesContextId.reset();
        state.detail.focusEpisodeId.reset();
        state.detail.selectedId = item.id;
        state.navigation.route = AppRoute::detail;
        state.playback.lineup = item.kind == ContentKind::LIVE ? std::move(lineup) : std::vector<std::string>{};
    });
    if (item.kind == ContentKind::LIVE) {
        mutate(playback_->playChannel(item));
    } else {
        detail_->refreshDetails(item);
    }
}




// --- Detail page (DetailFeature) --------------------------------------------------------------

void AppModel::selectEpisode(const CatalogItem& episode) { detail_->selectEpisode(episode); }

void AppModel::refreshDetails(std::optional<CatalogItem> item, bool force) { detail_->refreshDetails(std::move(item), force); }



}  // namespace zuno
