#pragma once

// The home screen's rows: which titles a pending or unwritten removal hides, and which channels
// a title opened from a row can switch between. Pure functions.

#include <string>
#include <vector>

#include "data/records/catalog.h"

namespace zuno {

enum class HomeRow { continueWatching, favorites, recent };

// A title taken off a home row, hidden until its write has finished (or it is undone).
struct HomeRemoval {
    std::string profileId;
    HomeRow row = HomeRow::favorites;
    CatalogItem item;

    bool operator==(const HomeRemoval&) const = default;
};

class HomeRules {
public:
    // `items` without the titles that removals hide from `row`: a favourites removal hides from
    // the favourites row; a continue-watching or recent removal hides from both of those rows,
    // since forgetting progress takes the title out of both.
    static std::vector<CatalogItem> visible(const std::vector<CatalogItem>& items, HomeRow row,
                                            const std::vector<HomeRemoval>& removals);
    // The channel ids to switch between when `item` is played from a row: the live channels of
    // the item's playlist in the favourites when the item is a favourite, else in `recent`.
    static std::vector<std::string> lineup(const CatalogItem& item, const std::vector<CatalogItem>& favorites,
                                           const std::vector<CatalogItem>& recent);
};

}  // namespace zuno
