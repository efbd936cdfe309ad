// AppModel: the playlist browser, the selected title and its detail page.

#include "state/app_model.h"

#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "state/services.h"

namespace zuno {

// Holds the browser's filters and the selected title in state_, and fills the lists and the detail
// page that depend on them. The loaders copy the filters they need, run as spawned tasks and put
// results back through callbacks that receive the state. Opening a title that is not live, or an
// episode, ends in refreshDetails, which raises detailGeneration_, clears the previous title's
// records and, for a movie or series, starts the provider and metadata tasks. Those two share an
// Event, which the provider task sets so that the metadata task can go on, and a result from an
// older generation is not written to state_.
BrowseRequest AppModel::browseRequest() const {
    return BrowseRequest{.playlistId = state_.selectedPlaylistId.value_or(""),
                         .library = state_.library,
                         .categoryId = state_.categoryId,
                         .query = state_.query,
                         .profileId = state_.activeProfileId.value_or(""),
                         .favorites = state_.favoritesOnly,
                         .history = state_.historyOnly,
                         .sort = state_.sorts.of(state_.library).titles};
}

// --- Loaders ---------------------------------------------------------------------------------

void AppModel::loadBrowse(bool showLoading) {
    // An items value that is absent means loading, while an empty list means nothing was found or,
    // with itemsFailed, that the load failed. Without showLoading the old list stays visible until
    // the new one replaces it.
    if (showLoading) {
        state_.items.reset();
        state_.itemsFailed = false;
        scheduleNotify();
    }
    // browseRequest() is evaluated while the closure is built, so the query runs with the filters
    // of this moment even if state_ changes before it starts.
    spawn(load<std::vector<CatalogItem>>(
              "browse", [this, request = browseRequest()] { return services_.browsing().browse(request); },
              [](AppState& state, std::vector<CatalogItem>& items) {
                  state.items = std::move(items);
                  state.itemsFailed = false;
              },
              [](AppState& state) {
                  // An empty list ends the loading state; leaving items without a value would look
                  // like a load that never finishes.
                  state.items.emplace();
                  state.itemsFailed = true;
              }),
          "load browse list");
}

void AppModel::loadCategories() {
    spawn(load<std::vector<Category>>(
              "categories",
              [this, id = state_.selectedPlaylistId, library = state_.library]() -> Task<std::vector<Category>> {
                  // The coroutine takes its inputs as parameters because these are copied into its
                  // frame. Captures would stay in the closure, which can be gone when the
                  // coroutine resumes after the co_await.
                  return [](PlaylistRepository* playlists, std::optional<std::string> id,
                            Library library) -> Task<std::vector<Category>> {
                      std::vector<Category> categories;
                      // Without a selected playlist the result is an empty list and the repository
                      // is not asked. A lookup that returns no value also ends as an empty list.
                      if (!id) co_return categories;
                      auto found = co_await playlists->categories(*id, library);
                      if (found) categories = std::move(*found);
                      co_return categories;
                  }(&services_.playlists(), id, library);
              },
              [](AppState& state, std::vector<Category>& categories) { state.categories = std::move(categories); },
              [](AppState& state) { state.categories.clear(); }),
          "load categories");
}

void AppModel::loadSortAvailability() {
    spawn(load<SortAvailability>(
              "sortAvailability",
              [this, id = state_.selectedPlaylistId, library = state_.library]() -> Task<SortAvailability> {
                  // No playlist means no sort data to ask for, so a finished task with none()
                  // stands in for the query.
                  if (!id) return readyTask(SortAvailability::none());
                  return services_.playlists().sortAvailability(*id, library);
              },
              [](AppState& state, SortAvailability& availability) { state.sortAvailability = availability; }),
          "load sort availability");
}

// Clears the missing mark first, so a page for a new id does not start out with the verdict on the
// previous one.
void AppModel::loadSelected() {
    state_.selectedMissing = false;
    spawn(loadSelectedAndDependents(), "load selected item");
}

// Works in two stages: the selected item must be in state_ before its episodes and neighbours can
// be looked up, since both are derived from that item.
Task<void> AppModel::loadSelectedAndDependents() {
    const auto id = state_.selectedId;
    // Made apart from the co_await: GCC 12 destroys closure temporaries of an awaited call twice.
    auto loading = load<std::optional<CatalogItem>>(
        "selected",
        [this, id]() -> Task<std::optional<CatalogItem>> {
            if (!id) return readyTask(std::optional<CatalogItem>{});
            return services_.playlists().item(*id);
        },
        [id](AppState& state, std::optional<CatalogItem>& item) {
            // Missing means that an id was set but no item was found. With no id, selected becomes
            // empty and selectedMissing stays false; with an id that has no item, selected becomes
            // empty and selectedMissing true.
            state.selected = item;
            state.selectedMissing = id.has_value() && !item.has_value();
        },
        [id](AppState& state) {
            // A failed lookup counts as missing too, but selected keeps its earlier value here.
            if (id) state.selectedMissing = true;
        });
    co_await std::move(loading);

    // Read only now because the awaited load writes it through its callback.
    const auto selected = state_.selected;
    std::string seriesKey;
    if (selected) {
        // Episodes are listed by their series. For episode "e5" with parent "s1" the key is "s1",
        // for the series itself it is its own id "s1", so both pages show the same list. With
        // nothing selected the key is empty.
        seriesKey = selected->kind == ContentKind::EPISODE ? selected->parentId.value_or("") : selected->id;
    }
    spawn(load<std::vector<CatalogItem>>(
              "episodes", [this, seriesKey] { return services_.playlists().episodes(seriesKey); },
              [](AppState& state, std::vector<CatalogItem>& episodes) { state.episodes = std::move(episodes); }),
          "load episodes");
    // One pass loads the next episode and one the previous; the flag picks the task name, the
    // query and the target field. With no selection both fields are set to empty, which removes
    // neighbours of an earlier title.
    for (const bool next : {true, false}) {
        spawn(load<std::optional<CatalogItem>>(
                  next ? "next" : "previous",
                  [this, selected, next]() -> Task<std::optional<CatalogItem>> {
                      if (!selected) return readyTask(std::optional<CatalogItem>{});
                      return next ? services_.browsing().nextEpisode(*selected)
                                  : services_.browsing().previousEpisode(*selected);
                  },
                  [next](AppState& state, std::optional<CatalogItem>& item) {
                      (next ? state.nextEpisode : state.previousEpisode) = item;
                  }),
              next ? "load next episode" : "load previous episode");
    }
}

// --- Browser actions -------------------------------------------------------------------------

void AppModel::openPlaylist(const std::string& id) {
    set([&](AppState& state) {
        // Category, query, focus and selection belong to the playlist being left, so they are
        // reset together with the id, and browsing starts in the live library without filters.
        state.notice.reset();
        state.selectedPlaylistId = id;
        state.library = Library::LIVE;
        state.categoryId.reset();
        state.query.clear();
        state.focusIndex = 0;
        state.selectedId.reset();
        state.favoritesOnly = false;
        state.historyOnly = false;
        state.browseOrigin = AppRoute::home;
        state.route = AppRoute::browsePlaylist;
    });
    refreshGuideIfStale(id);
}

void AppModel::browseActivePlaylist() {
    if (state_.activePlaylistId) openPlaylist(*state_.activePlaylistId);
}

void AppModel::selectLibrary(Library library) {
    // Choosing the library already shown returns before the reset, so its filters, focus and
    // selection survive.
    if (library == state_.library) return;
    set([library](AppState& state) {
        state.favoritesOnly = false;
        state.historyOnly = false;
        state.library = library;
        state.categoryId.reset();
        state.query.clear();
        state.focusIndex = 0;
        state.selectedId.reset();
    });
    // The guide is refreshed only on a switch to live, and only if a playlist is selected.
    if (library == Library::LIVE && state_.selectedPlaylistId) refreshGuideIfStale(*state_.selectedPlaylistId);
}

// An absent categoryId removes the category filter. The query is dropped as well, so the new
// category starts unfiltered, and focus goes back to 0 because the old index pointed into another
// list.
void AppModel::filterCategory(std::optional<std::string> categoryId) {
    set([&](AppState& state) {
        state.favoritesOnly = false;
        state.historyOnly = false;
        state.categoryId = std::move(categoryId);
        state.query.clear();
        state.focusIndex = 0;
        state.selectedId.reset();
    });
}

// Unlike filterCategory, this keeps the category and the favorites and history flags, so
// browseRequest combines the text with whichever of them is set.
void AppModel::search(std::string text) {
    set([&](AppState& state) {
        state.query = std::move(text);
        state.focusIndex = 0;
        state.selectedId.reset();
    });
}

// Favorites and history exclude each other: each of the two views sets its own flag and clears the
// other.
void AppModel::showFavorites() {
    set([](AppState& state) {
        state.favoritesOnly = true;
        state.historyOnly = false;
        state.categoryId.reset();
        state.query.clear();
        state.focusIndex = 0;
        state.selectedId.reset();
    });
}

void AppModel::showHistory() {
    set([](AppState& state) {
        state.favoritesOnly = false;
        state.historyOnly = true;
        state.categoryId.reset();
        state.query.clear();
        state.focusIndex = 0;
        state.selectedId.reset();
    });
}

void AppModel::retryBrowse() { loadBrowse(true); }

// --- Opening titles --------------------------------------------------------------------------

void AppModel::selectCategoryItem(const CatalogItem& item, int index) {
    // The ids keep the order of the visible list and become the lineup for a live title. If the
    // list is not loaded yet, the lineup is empty.
    std::vector<std::string> ids;
    if (state_.items) {
        for (const auto& entry : *state_.items) ids.push_back(entry.id.str());
    }
    openItem(item, index, std::move(ids));
}

// Changes the state it is given rather than calling set, so it can be part of a larger update.
// Route, focus and selectedId are left to the caller.
void AppModel::setBrowsingContext(AppState& state, const CatalogItem& item, Library library) const {
    state.selectedPlaylistId = item.playlistId.str();
    state.library = library;
    state.categoryId.reset();
    state.query.clear();
    state.favoritesOnly = false;
    state.historyOnly = false;
}

void AppModel::openItem(const CatalogItem& item, int index, std::vector<std::string> lineup) {
    // A title opened this way starts a new path, so frames from earlier people pages must not
    // catch the next step back.
    clearPeopleFrames();
    set([&](AppState& state) {
        state.focusIndex = index;
        state.detailOrigin = AppRoute::browsePlaylist;
        state.seriesContextId.reset();
        state.focusEpisodeId.reset();
        state.selectedId = item.id;
        state.route = AppRoute::detail;
        // Only live titles keep a lineup; for other kinds an older one is replaced with an empty
        // list.
        state.lineup = item.kind == ContentKind::LIVE ? std::move(lineup) : std::vector<std::string>{};
    });
    if (item.kind == ContentKind::LIVE) {
        // A live title gets the detail route first and moves to the player once resolvePlayback
        // has delivered. The item is passed by value because the caller's reference may not last
        // until then.
        mutate([this, item]() -> Task<void> {
            return [](AppModel* self, CatalogItem item) -> Task<void> {
                auto resolved = co_await self->services_.playlists().resolvePlayback(item);
                self->set([&](AppState& state) {
                    state.playingOffline = false;
                    state.playing = std::move(resolved);
                    state.startPositionMs = 0;
                    state.route = AppRoute::player;
                });
            }(this, item);
        });
    } else {
        refreshDetails(item);
    }
}

void AppModel::selectEpisode(const CatalogItem& episode) {
    set([&](AppState& state) {
        // Must come before selectedId is overwritten: with series "s1" open and episode "e5"
        // chosen, the context becomes "s1" and the selection "e5".
        state.seriesContextId = state.selectedId;
        state.focusEpisodeId.reset();
        state.selectedId = episode.id;
    });
    refreshDetails(episode);
}

void AppModel::showSeries(std::string seriesId, std::optional<std::string> episodeId) {
    set([&](AppState& state) {
        state.selectedId = seriesId;
        state.seriesContextId.reset();
        state.focusEpisodeId = std::move(episodeId);
        state.route = AppRoute::detail;
    });
    // If the metadata in state_ already belongs to this series, the page can use it as it is, and
    // a refresh would only clear and reload it.
    if (detailMetadataFor(seriesId)) return;
    spawn(
        [](AppModel* self, std::string seriesId) -> Task<void> {
            // Only the id is known here, while refreshDetails needs the whole item. A failed
            // lookup leaves this empty and no refresh follows.
            std::optional<CatalogItem> series;
            try {
                series = co_await self->services_.playlists().item(seriesId);
            } catch (const std::exception&) {
            }
            // The user may have opened another title during the lookup; refreshing then would
            // replace that title's records.
            if (series && self->state_.selectedId == seriesId) self->refreshDetails(series);
        }(this, seriesId),
        "look up series");
}

// --- Detail page -----------------------------------------------------------------------------

void AppModel::refreshDetails(std::optional<CatalogItem> item, bool force) {
    // Without an argument the selected item is refreshed. If there is none either, the old records
    // are still cleared, but nothing is loaded.
    if (!item) item = state_.selected;
    // Every call takes a new number, even one that returns early below, so tasks still running for
    // the previous title can no longer write their results to the page.
    const auto generation = ++detailGeneration_;
    set([&](AppState& state) {
        state.detailsError.reset();
        state.detailsLoading = false;
        resetDetailRecords(state, item ? item->id.str() : std::string());
    });
    // Live channels and episodes stop here, with the records cleared and no loading mark.
    if (!item || (item->kind != ContentKind::MOVIE && item->kind != ContentKind::SERIES)) return;
    set([](AppState& state) { state.detailsLoading = true; });
    // Shared ownership keeps the event alive for both tasks, whichever ends last.
    auto done = std::make_shared<Event>();
    spawn(detailsTask(*item, force, generation, done), "load details");
    startMetadata(*item, force, generation, done);
}

Task<void> AppModel::detailsTask(CatalogItem item, bool force, unsigned long long generation,
                                 std::shared_ptr<Event> done) {
    // The error is kept aside so that success and failure share one generation check and one state
    // update.
    std::optional<std::string> error;
    try {
        co_await services_.playlists().loadDetails(item, force);
    } catch (const ProviderException& failure) {
        error = failure.message();
    } catch (const std::exception&) {
        error = std::string(errorText::details);
    }
    if (generation == detailGeneration_) {
        set([&](AppState& state) {
            if (error) state.detailsError = error;
            state.detailsLoading = false;
        });
    }
    // Set after a failure and for an outdated generation too; otherwise metadataTask would wait
    // for the provider without end.
    done->set();
}

}  // namespace zuno
