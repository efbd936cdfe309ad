// The pure rules of a title's page: the episode to continue with and the season to open on, the
// year of a release date, and the action bar's share with the "more" menu per width class.

#include "ui/screens/detail_rules.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

// Checks the pure rules behind a title's page by feeding small in-memory values to SeriesRules and
// DetailRules, with no window, model or service involved. Most tests walk a table of cases and put
// the case into the failure message, so a broken row can be told from its neighbours. The small
// builders fill in only the fields the rules are given here, and the helpers that reduce results
// to ids keep the comparisons short. No state passes between tests.
CatalogItem episode(const std::string& id, std::optional<int> season) {
    return {.id = id, .playlistId = "p", .title = id, .kind = ContentKind::EPISODE, .seasonNumber = season};
}

// With the default duration of 1000, a position reads as thousandths watched: 960 is 96 %.
// `updatedAt` only ranks entries by recency, so small numbers do.
PlaybackProgress watched(const std::string& id, long long position, long long updatedAt, long long duration = 1000) {
    return {.profileId = "a", .playlistId = "p", .contentId = id, .kind = ContentKind::EPISODE,
            .positionMs = position, .durationMs = duration, .updatedAt = updatedAt};
}

// Keeps "no episode" as nullopt instead of an empty id, so the two cannot be confused in a
// comparison.
std::optional<std::string> idOf(const std::optional<CatalogItem>& item) {
    return item ? std::optional(item->id.str()) : std::nullopt;
}

TEST(SeriesRules, TheEpisodeToContinueWith) {
    // The order of this list matters: "next" and "first" in the cases below mean positions in it.
    const std::vector<CatalogItem> episodes{episode("e1", 1), episode("e2", 1), episode("e3", 2)};
    struct Case {
        const char* what;
        std::vector<PlaybackProgress> progress;
        std::optional<std::string> expected;
    };
    // The entry with the highest `updatedAt` decides, not the furthest position. If that episode
    // is finished, the search goes forward past finished ones: with e1 and e2 both at 990 of 1000
    // it reaches e3. With e3 finished last there is nothing after it, so the search restarts at
    // the front and finds e1, barely begun at 10.
    const std::vector<Case> cases{
        {"never watched: the first", {}, "e1"},
        {"the one updated last, though an earlier one is further on", {watched("e1", 500, 1), watched("e2", 100, 9)}, "e2"},
        {"finished: the next one", {watched("e1", 960, 5)}, "e2"},
        {"finished: skips later finished ones", {watched("e2", 990, 1), watched("e1", 990, 9)}, "e3"},
        {"the last one finished: the first unfinished from the start", {watched("e1", 10, 1), watched("e3", 999, 9)}, "e1"},
        {"every one finished: the first", {watched("e1", 999, 1), watched("e2", 999, 2), watched("e3", 999, 3)}, "e1"},
        {"an unknown duration is never finished", {watched("e2", 999, 1, 0)}, "e2"},
        {"another playlist's progress does not count",
         {PlaybackProgress{.playlistId = "q", .contentId = "e3", .kind = ContentKind::EPISODE, .positionMs = 5, .updatedAt = 1}},
         "e1"},
    };
    for (const auto& c : cases) EXPECT_EQ(idOf(SeriesRules::continueEpisode(episodes, c.progress)), c.expected) << c.what;
    // An empty series has no first episode to fall back on, so callers must handle an empty
    // result.
    EXPECT_FALSE(SeriesRules::continueEpisode({}, {}).has_value());
}

TEST(SeriesRules, TheSeasonThePageOpensOn) {
    const std::vector<CatalogItem> two{episode("e1", std::nullopt), episode("e2", 1), episode("e3", 2)};
    EXPECT_EQ(SeriesRules::openingSeason(two, {}, std::nullopt), 1) << "a missing number counts as season 1";
    EXPECT_EQ(SeriesRules::openingSeason(two, {}, "e3"), 2) << "the focus episode's season";
    // "gone" matches no episode in the list, so the choice falls through to the watched e3 and its
    // season 2.
    EXPECT_EQ(SeriesRules::openingSeason(two, {watched("e3", 10, 1)}, "gone"), 2) << "else the one to continue";
    // The unnumbered e1 counts as season 1 and so joins e2 there. One season remains, and the
    // result is empty even though the focus episode exists.
    EXPECT_EQ(SeriesRules::openingSeason({episode("e1", std::nullopt), episode("e2", 1)}, {}, "e2"), std::nullopt)
        << "one season: no chips, all episodes";
    // Each pair is a season and its number of episodes: e1 and e2 make {1, 2}, e3 alone makes {2,
    // 1}.
    EXPECT_EQ(SeriesRules::seasons(two), (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}}));
}

TEST(DetailRules, TheYearOnlyFromADateThatStartsWithFourDigits) {
    // Four leading digits are not enough: "1999-03" is refused, while the slightly longer
    // "1999-03-3" passes. "19x9-01-01" has full length but fails on its third character.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {"1999-03-31", "1999"},  {"1999-03-3", "1999"}, {"1999-03", std::nullopt},
        {"unknown!", std::nullopt}, {"n/a-n/a-n/a", std::nullopt}, {"19x9-01-01", std::nullopt},
        {"", std::nullopt},       {std::nullopt, std::nullopt},
    };
    for (const auto& [date, year] : cases) EXPECT_EQ(DetailRules::year(date), year) << date.value_or("(none)");
}

// The order of the pushes is the order expected on the bar. `resume` adds a second pinned action,
// which shifts the later ones along.
std::vector<DetailAction> movieBar(bool resume) {
    std::vector<DetailAction> actions{{.id = "detail-play", .pinned = true, .kind = ButtonKind::primary}};
    if (resume) actions.push_back({.id = "detail-start-over", .pinned = true});
    actions.push_back({.id = "detail-favorite", .pinned = true});
    actions.push_back({.id = "detail-trailer"});
    actions.push_back({.id = "detail-tmdb"});
    actions.push_back({.id = "detail-refresh", .alwaysIcon = true});
    return actions;
}

// Keeps the order, so comparing the results checks the sequence of the buttons as well as which
// ones are there.
std::vector<std::string> ids(const std::vector<DetailAction>& actions) {
    std::vector<std::string> out;
    for (const auto& action : actions) out.push_back(action.id);
    return out;
}

TEST(DetailRules, TheActionBarByWidthClass) {
    using V = std::vector<std::string>;
    struct Case {
        WidthClass widthClass;
        bool resume;
        bool download;
        V visible;
        V overflow;
    };
    // Pinned actions stay visible in every row; at medium and compact they are all that does.
    // Expanded with resume also keeps the trailer and moves the last two into the overflow. The
    // download flag is passed beside the list, so no download id appears in either expected half.
    const std::vector<Case> cases{
        {WidthClass::widest, false, false, {"detail-play", "detail-favorite", "detail-trailer", "detail-tmdb", "detail-refresh"}, {}},
        {WidthClass::widest, true, false,
         {"detail-play", "detail-start-over", "detail-favorite", "detail-trailer", "detail-tmdb", "detail-refresh"}, {}},
        {WidthClass::expanded, true, false,
         {"detail-play", "detail-start-over", "detail-favorite", "detail-trailer"}, {"detail-tmdb", "detail-refresh"}},
        {WidthClass::wide, true, true,
         {"detail-play", "detail-start-over", "detail-favorite", "detail-trailer", "detail-tmdb", "detail-refresh"}, {}},
        {WidthClass::medium, false, false, {"detail-play", "detail-favorite"}, {"detail-trailer", "detail-tmdb", "detail-refresh"}},
        {WidthClass::compact, true, true,
         {"detail-play", "detail-start-over", "detail-favorite"}, {"detail-trailer", "detail-tmdb", "detail-refresh"}},
    };
    for (const auto& c : cases) {
        const auto split = DetailRules::splitBar(movieBar(c.resume), c.widthClass, c.download);
        const std::string what = std::string(name(c.widthClass)) + (c.resume ? " resume" : "") + (c.download ? " download" : "");
        EXPECT_EQ(ids(split.visible), c.visible) << what;
        EXPECT_EQ(ids(split.overflow), c.overflow) << what;
    }
}

TEST(DetailRules, WhichButtonsShowOnlyTheirIcon) {
    const DetailAction play{.id = "detail-play", .kind = ButtonKind::primary};
    // This and the trailer differ only in their id, so their different results at wide and
    // expanded must come from the id.
    const DetailAction favourite{.id = "detail-favorite"};
    const DetailAction trailer{.id = "detail-trailer"};
    const DetailAction refresh{.id = "detail-refresh", .alwaysIcon = true};
    struct Case {
        WidthClass widthClass;
        bool play, favourite, trailer, refresh;
    };
    // The primary button keeps its label at every width, and `alwaysIcon` holds even at widest.
    // Between them, the trailer gains its label from wide and expanded on, the favourite only at
    // widest.
    const std::vector<Case> cases{
        {WidthClass::compact, false, true, true, true},   {WidthClass::medium, false, true, true, true},
        {WidthClass::wide, false, true, false, true},     {WidthClass::expanded, false, true, false, true},
        {WidthClass::widest, false, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetailRules::iconOnly(play, c.widthClass), c.play) << name(c.widthClass);
        EXPECT_EQ(DetailRules::iconOnly(favourite, c.widthClass), c.favourite) << name(c.widthClass);
        EXPECT_EQ(DetailRules::iconOnly(trailer, c.widthClass), c.trailer) << name(c.widthClass);
        EXPECT_EQ(DetailRules::iconOnly(refresh, c.widthClass), c.refresh) << name(c.widthClass);
    }
    // Both conditions are needed: the flag alone does nothing at wide, nor does medium without the
    // flag.
    EXPECT_TRUE(DetailRules::compactMore(WidthClass::medium, true));
    EXPECT_FALSE(DetailRules::compactMore(WidthClass::medium, false));
    EXPECT_FALSE(DetailRules::compactMore(WidthClass::wide, true));
}

}  // namespace
}  // namespace zuno
