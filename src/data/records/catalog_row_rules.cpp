/*
 * Builds the ids and order numbers of catalog rows from plain values, with no state. The three
 * category functions stack: the fallback id is a category id with a fixed last part, and a
 * category id is the prefix plus the provider's id. Episode order is packed into one number here
 * and unpacked by division and remainder.
 */
#include "data/records/catalog_row_rules.h"

#include <algorithm>

namespace zuno {

std::string CatalogRowRules::categoryPrefix(std::string_view playlistId, Library library) {
    std::string prefix(playlistId);
    prefix += ':';
    prefix += name(library);
    prefix += ":category:";
    return prefix;
}

std::string CatalogRowRules::categoryId(std::string_view playlistId, Library library, std::string_view providerId) {
    return categoryPrefix(playlistId, library).append(providerId);
}

std::string CatalogRowRules::fallbackCategoryId(std::string_view playlistId, Library library) {
    return categoryId(playlistId, library, "uncategorized");
}

std::string CatalogRowRules::episodeSubtitle(std::string_view season, long long episode) {
    std::string out = "Season ";
    out += season;
    out += " \u00B7 Episode ";
    out += std::to_string(episode);
    return out;
}

long long CatalogRowRules::episodeSortOrder(long long season, long long episode) {
    // Season 2, episode 15 gives 20015. Clamping before multiplying keeps the largest result near
    // 2.1 × 10^13, well inside long long.
    return std::clamp(season, 0LL, maximumSeason) * episodeBase + std::clamp(episode, 0LL, maximumEpisode);
}

int CatalogRowRules::seasonOf(long long sortOrder) {
    // Division toward zero, as the stored order was built.
    return static_cast<int>(sortOrder / episodeBase);
}

int CatalogRowRules::episodeOf(long long sortOrder) {
    // 20015 % 10000 gives back episode 15.
    return static_cast<int>(sortOrder % episodeBase);
}

}  // namespace zuno
