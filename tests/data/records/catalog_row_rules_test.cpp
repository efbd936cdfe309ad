// The row forms both providers share: episode orders read back as the numbers the provider gave,
// whatever those numbers are, and the category and subtitle forms.

#include "data/records/catalog_row_rules.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(CatalogRowRulesTest, EpisodeOrdersReadBackAsSeasonAndEpisode) {
    struct Case {
        const char* name;
        long long season, episode;
        long long order;
        int readSeason, readEpisode;
    };
    const std::vector<Case> cases = {
        {"plain", 2, 5, 20005, 2, 5},
        {"season 0", 0, 7, 7, 0, 7},
        {"last episode number", 3, 9999, 39999, 3, 9999},
        {"episode beyond the range stays in its season", 1, 10000, 19999, 1, 9999},
        {"negative episode", 1, -1, 10000, 1, 0},
        {"negative season", -1, 3, 3, 0, 3},
        {"huge season does not overflow", LLONG_MAX, 1, 21474836470001LL, INT_MAX, 1},
    };
    for (const auto& c : cases) {
        const long long order = CatalogRowRules::episodeSortOrder(c.season, c.episode);
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(CatalogRowRules::seasonOf(order), c.readSeason) << c.name;
        EXPECT_EQ(CatalogRowRules::episodeOf(order), c.readEpisode) << c.name;
    }
}

TEST(CatalogRowRulesTest, CategoryAndSubtitleForms) {
    EXPECT_EQ(CatalogRowRules::categoryId("p1", Library::MOVIES, "12"), "p1:MOVIES:category:12");
    EXPECT_EQ(CatalogRowRules::fallbackCategoryId("p1", Library::SERIES), "p1:SERIES:category:uncategorized");
    EXPECT_EQ(CatalogRowRules::episodeSubtitle("02", 5), "Season 02 \u00B7 Episode 5");
}

}  // namespace
}  // namespace zuno
