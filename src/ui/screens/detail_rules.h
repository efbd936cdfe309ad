#pragma once

// The pure rules of a title's page: which episode of a series to continue with and which season
// to open on, the year line, and how the action bar shares its room with the "more" menu in
// each width class.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/catalog.h"
#include "state/more_rules.h"
#include "ui/controls/button_kind.h"
#include "ui/theme/icons.h"
#include "ui/theme/layout_metrics.h"

namespace zuno {

class SeriesRules {
public:
    // Watched to the end: a known duration and the position at 95 % of it or later.
    static bool finished(const PlaybackProgress& progress);
    // The season of an episode; one without a number counts as season 1.
    static int seasonOf(const CatalogItem& episode);
    // The episode to go on with: the one of the progress entry updated last among those of these
    // episodes (the first episode when none), or, when that one is finished, the first later
    // episode not finished, else the first unfinished one from the start, else the first.
    // None only without episodes.
    static std::optional<CatalogItem> continueEpisode(const std::vector<CatalogItem>& episodes,
                                                      const std::vector<PlaybackProgress>& progress);
    // The season the page opens on: none when the episodes span fewer than two seasons; else
    // the season of the focus episode when it is among them, else of continueEpisode.
    static std::optional<int> openingSeason(const std::vector<CatalogItem>& episodes,
                                            const std::vector<PlaybackProgress>& progress,
                                            const std::optional<std::string>& focusEpisodeId);
    // The seasons present, ascending, each with its number of episodes.
    static std::vector<std::pair<int, int>> seasons(const std::vector<CatalogItem>& episodes);
};

// One action of the page's bar.
struct DetailAction {
    std::string id{};
    std::string label{};
    IconName icon = IconName::play;
    std::function<void()> action{};
    bool enabled = true;
    bool pinned = false;      // never moved into the "more" menu
    bool alwaysIcon = false;  // shows only its icon in every width class
    ButtonKind kind = ButtonKind::glass;
};

class DetailRules {
public:
    // The year of a release date: its first four characters when the date is longer than seven
    // characters and those four are digits; none otherwise (a server's "unknown" or "n/a").
    static std::optional<std::string> year(const std::optional<std::string>& releaseDate);
    // The buttons the bar holds, the download control included when it is shown.
    static int barSlots(WidthClass widthClass, bool downloadShown);
    static MoreSplit<DetailAction> splitBar(const std::vector<DetailAction>& actions, WidthClass widthClass,
                                            bool downloadShown);
    // Whether a bar button shows only its icon, its label becoming the tooltip.
    static bool iconOnly(const DetailAction& action, WidthClass widthClass);
    // Whether the "more" button takes its compact form.
    static bool compactMore(WidthClass widthClass, bool downloadShown);
    // "★ 8.1 / 10".
    static std::string rating(double value);
};

}  // namespace zuno
