#pragma once

// DetailFeature: the detail page and the person pages reached from it. It reads the selected
// title again whenever the selection or the catalog changes (with a series' episodes and an
// episode's neighbours), fills the page from the provider and the metadata server (people rows,
// related titles), and keeps the stack of people frames that back unwinds. Every late answer is
// checked against its request, the shown title and the route before it reaches the state.
// Main loop only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "base/recent_cache.h"
#include "base/task.h"
#include "state/latest_request.h"
#include "state/model_core.h"

namespace zuno {

class BrowsingRepository;
class MetadataRepository;
class MetadataSettingsStore;
class PlaylistRepository;

class DetailFeature {
public:
    static constexpr std::size_t detailCacheSize = 30;

    DetailFeature(ModelCore& core, PlaylistRepository& playlists, BrowsingRepository& browsing,
                  MetadataRepository& metadata, const MetadataSettingsStore& metadataSettings);
    DetailFeature(const DetailFeature&) = delete;
    DetailFeature& operator=(const DetailFeature&) = delete;

    void selectEpisode(const CatalogItem& episode);
    // Fills the detail page of `item` (the selected item when none).
    void refreshDetails(std::optional<CatalogItem> item = std::nullopt, bool force = false);
    // The series page with `episodeId` focused (back from an episode).
    void showSeries(std::string seriesId, std::optional<std::string> episodeId);

    // Only on the detail page with a title shown.
    void openPerson(const MediaCredit& credit);
    // Only on the search screen with a playlist searched.
    void openSearchPerson(const PersonResult& result);
    void loadPerson();
    void selectLinkedTitle(const CatalogItem& title);
    void selectPersonTitle(const FilmographyTitle& entry);

    // A new title opened from a list, the search screen or a left deep screen forgets how the
    // person pages were reached.
    void clearPeopleFrames();
    // Back on a detail page opened from a person page, or on a person page: goes the way the
    // frames remember and says so; false when back is not the frames' to take.
    bool backThroughPeopleFrames();

private:
    void loadSelected();
    Task<void> loadSelectedAndDependents();
    Task<void> lookUpSeries(std::string seriesId);
    Task<void> detailsTask(CatalogItem item, bool force, LatestRequest::Ticket generation, std::shared_ptr<Event> done);
    bool detailMetadataFor(const std::string& itemId) const;
    void resetDetailRecords(AppState& state, const std::string& itemId) const;
    bool metadataEnabled() const;
    void startMetadata(const CatalogItem& item, bool force, LatestRequest::Ticket generation,
                       std::shared_ptr<Event> providerDone);
    Task<void> metadataTask(CatalogItem item, bool force, LatestRequest::Ticket generation,
                            std::shared_ptr<Event> providerDone);
    Task<void> loadDetailPeople(CatalogItem item, MediaMetadata metadata);
    Task<void> loadDetailRelated(CatalogItem item, MediaMetadata metadata, LatestRequest::Ticket generation);
    // Applies `change` to the shown person (and its frame) while that person's load is current.
    void updatePerson(LatestRequest::Ticket generation, long long creditId,
                      const std::function<void(PersonView&)>& change);
    Task<void> personTask(LatestRequest::Ticket generation, long long creditId);
    void returnToDetail();

    // How a person page or a linked title was reached, so that back returns the same way.
    struct PeopleFrame {
        bool fromSearch = false;
        std::optional<PersonView> person;
        std::string detailItemId;  // the detail page to return to
        std::optional<std::string> seriesContextId;
        std::optional<AppRoute> origin;  // that page's detailOrigin
        std::optional<DetailMetadata> metadata;
        std::optional<std::string> linkedTitleId;  // the title opened from this frame
    };

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    PlaylistRepository& playlists_;
    BrowsingRepository& browsing_;
    MetadataRepository& metadata_;
    const MetadataSettingsStore& metadataSettings_;
    struct Requests {
        LatestRequest selected, episodes, next, previous;
    };
    Requests requests_;
    LatestRequest detailRequests_;
    LatestRequest personRequests_;
    std::vector<PeopleFrame> frames_;
    RecentCache<std::vector<DetailPeopleRow>> peopleCache_{detailCacheSize};
    // Keyed by item id + "@" + language.
    RecentCache<DetailRelated> relatedCache_{detailCacheSize};
};

}  // namespace zuno
