#pragma once

// CatalogRowRules: the forms of catalog rows that every provider builds alike, so that an
// Xtream account and an M3U playlist fill the catalog the same way: category ids and the
// catch-all category, the episode line under a title, and the sort order of episodes, which
// the catalog reads back as season and episode numbers. Pure rules.

#include <string>
#include <string_view>

#include "data/records/catalog_kinds.h"

namespace zuno {

class CatalogRowRules {
public:
    // Sort orders of episodes hold season × episodeBase + episode.
    static constexpr long long episodeBase = 10000;
    static constexpr long long maximumEpisode = episodeBase - 1;
    static constexpr long long maximumSeason = 2147483647;  // a season number fits an int

    // "{playlistId}:{library}:category:"; a category id is this and the provider's own id.
    static std::string categoryPrefix(std::string_view playlistId, Library library);
    static std::string categoryId(std::string_view playlistId, Library library, std::string_view providerId);
    // The catch-all category of titles whose category the provider does not list.
    static std::string fallbackCategoryId(std::string_view playlistId, Library library);
    static constexpr std::string_view fallbackCategoryName = "Uncategorized";

    // "Season {season} · Episode {episode}", the season as the provider wrote it.
    static std::string episodeSubtitle(std::string_view season, long long episode);
    // season × episodeBase + episode, with the episode kept to 0…maximumEpisode and the season to
    // 0…maximumSeason, so that seasonOf and episodeOf give back what the provider numbered (an
    // episode 10 000 would otherwise read as the next season). Never overflows.
    static long long episodeSortOrder(long long season, long long episode);
    static int seasonOf(long long sortOrder);
    static int episodeOf(long long sortOrder);
};

}  // namespace zuno
