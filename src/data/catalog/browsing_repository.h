#pragma once

// BrowsingRepository: answers the browsing questions of the interface from the local catalog:
// the titles of one library (one category, a text filter, favourites or recently watched only)
// in the profile's order, the continue-watching, recent and favourite rows, the neighbouring
// episodes of an episode, and the writing of favourites. Filters the playlist repository's
// cached library in memory; every other read is a primary-key lookup. Runs on the main loop;
// database errors reach the caller.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/task.h"
#include "data/catalog/browse_request.h"
#include "data/catalog/sort_options.h"
#include "data/records/catalog.h"

namespace zuno {

class AppDatabase;
class PlaylistRepository;
class SyncJournal;


class BrowsingRepository {
public:
    static constexpr std::size_t historyLimit = 50;
    static constexpr std::size_t favoritesLimit = 100;

    // Both must outlive the repository and every task it returned.
    BrowsingRepository(AppDatabase& database, PlaylistRepository& playlists, Clock& clock);

    void setJournal(SyncJournal& journal) { journal_ = &journal; }

    // The titles a browse list shows. When the list is the whole library in the provider's
    // order it is the cached library's own list, shared: choosing a library copies nothing.
    Task<std::shared_ptr<const std::vector<CatalogItem>>> browse(BrowseRequest request);
    // Most recently played first; `unfinished` gives the continue-watching row, else the
    // recent row (which also lists live channels).
    Task<std::vector<CatalogItem>> history(std::string profileId, bool unfinished);
    // Newest favourite first, at most 100.
    Task<std::vector<CatalogItem>> favorites(std::string profileId);
    // The content ids the profile has marked, in any playlist.
    Task<std::set<std::string>> favoriteIds(std::string profileId);
    Task<std::optional<CatalogItem>> nextEpisode(CatalogItem item);
    Task<std::optional<CatalogItem>> previousEpisode(CatalogItem item);
    Task<void> setFavorite(std::string profileId, CatalogItem item, bool on);
    // A favourite from another device; not journalled.
    Task<void> applyRemoteFavorite(FavoriteRow row, bool deleted);

private:
    std::optional<ItemRow> lookup(const std::string& id);
    std::optional<CatalogItem> neighbour(const CatalogItem& item, bool next);
    Task<std::shared_ptr<const std::vector<CatalogItem>>> browseHistory(BrowseRequest request);

    AppDatabase& database_;
    PlaylistRepository& playlists_;
    Clock& clock_;
    SyncJournal* journal_;
};

}  // namespace zuno
