#pragma once

// BrowseFeature: the playlist browser and the guide of its live library. It reloads the list,
// the categories, the sort choices on offer and the guide whenever what they are read for
// changes (the playlist, library, filter, profile or title sort) and when the catalog changes;
// it opens a title from a list and sets the browsing context for titles opened elsewhere.
// Main loop only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/task.h"
#include "data/catalog/browse_request.h"
#include "state/latest_request.h"
#include "state/model_core.h"

namespace zuno {

class BrowsingRepository;
class DetailFeature;
class GuideRepository;
class PlaybackFeature;
class PlaylistRepository;

class BrowseFeature {
public:
    BrowseFeature(ModelCore& core, BrowsingRepository& browsing, PlaylistRepository& playlists, GuideRepository& guide,
                  DetailFeature& detail, PlaybackFeature& playback);
    BrowseFeature(const BrowseFeature&) = delete;
    BrowseFeature& operator=(const BrowseFeature&) = delete;

    // Each resets the focus and the selected title; the list follows.
    void selectLibrary(Library library);
    void filterCategory(std::optional<std::string> categoryId);
    void search(std::string text);
    void showFavorites();
    void showHistory();
    void selectCategoryItem(const CatalogItem& item, int index);
    void browseActivePlaylist();
    void retryBrowse();
    // A forced guide refresh of the browsed playlist.
    void refreshGuide();

    // The browser on `id`, from the top of its live channels; back returns home.
    void openPlaylist(const std::string& id);
    // Opens `item` on the detail page (a live channel plays at once, as a writing action);
    // `lineup`: the channel ids the player may switch between.
    void openItem(const CatalogItem& item, int index, std::vector<std::string> lineup);
    // The browser's context for a title opened outside it: its playlist and `library`, no filter.
    static void setBrowsingContext(AppState& state, const CatalogItem& item, Library library);
    // Refreshes a playlist's guide (only when stale unless forced); failures are not shown.
    void startGuideRefresh(const std::string& playlistId, bool force);

private:
    void reloadFor(const AppState& before);
    BrowseRequest browseRequest() const;
    void loadBrowse(bool showLoading);
    void loadCategories();
    Task<std::vector<Category>> readCategories(std::optional<std::string> playlistId, Library library);
    void loadSortAvailability();
    void loadGuideProgrammes();
    void loadGuideStatus();
    void refreshGuideIfStale(const std::string& playlistId);
    Task<void> syncGuide(std::string playlistId, bool force);

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    BrowsingRepository& browsing_;
    PlaylistRepository& playlists_;
    GuideRepository& guide_;
    DetailFeature& detail_;
    PlaybackFeature& playback_;
    struct Requests {
        LatestRequest browse, categories, sortAvailability, guideProgrammes, guideStatus;
    };
    Requests requests_;
};

}  // namespace zuno
