/*
 * Filters the home rows by item id and picks the channels to switch between. Both functions return
 * new lists in the order of their input and leave the input unchanged.
 */
#include "state/home_rules.h"

#include <algorithm>
#include <set>

namespace zuno {

namespace {

bool hidesFrom(HomeRow removalRow, HomeRow row) {
    // Favourites match only favourites. A removal from recent gets past this test for the
    // continue-watching row and hides the title there as well.
    if (removalRow == HomeRow::favorites || row == HomeRow::favorites) return removalRow == row;
    return true;
}

}  // namespace

std::vector<CatalogItem> HomeRules::visible(const std::vector<CatalogItem>& items, HomeRow row,
                                            const std::vector<HomeRemoval>& removals) {
    std::set<std::string> hidden;
    for (const auto& removal : removals) {
        if (hidesFrom(removal.row, row)) hidden.insert(removal.item.id.str());
    }
    if (hidden.empty()) return items;
    std::vector<CatalogItem> shown;
    shown.reserve(items.size());
    for (const auto& item : items) {
        if (!hidden.contains(item.id.str())) shown.push_back(item);
    }
    return shown;
}

std::vector<std::string> HomeRules::lineup(const CatalogItem& item, const std::vector<CatalogItem>& favorites,
                                           const std::vector<CatalogItem>& recent) {
    const bool favorite =
        std::any_of(favorites.begin(), favorites.end(), [&](const CatalogItem& f) { return f.id == item.id; });
    // A favourite uses the favourites even when it was opened from the recent row.
    const auto& source = favorite ? favorites : recent;
    std::vector<std::string> ids;
    for (const auto& entry : source) {
        // Titles that are not live and channels of other playlists are left out, so the list can
        // be empty.
        if (entry.kind == ContentKind::LIVE && entry.playlistId == item.playlistId) ids.push_back(entry.id.str());
    }
    return ids;
}

}  // namespace zuno
