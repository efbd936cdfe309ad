/*
 * Works from its arguments alone and keeps no state, so a page can ask again on every redraw.
 * Progress::matches ties playback entries to episodes; the newest match tells which episode was
 * played last, and SeriesRules::finished decides whether to move past it. openingSeason builds on
 * seasons and continueEpisode, so without a focus episode the season it opens is the one holding
 * the episode to continue with. For the bar, barSlots sets the room for a width class and splitBar
 * passes it to MoreRules.
 */
#include "ui/screens/detail_rules.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace zuno {

namespace {

bool narrowClass(WidthClass widthClass) {
    return widthClass == WidthClass::compact || widthClass == WidthClass::medium;
}

const PlaybackProgress* progressOf(const CatalogItem& episode, const std::vector<PlaybackProgress>& progress) {
    const PlaybackProgress* found = nullptr;
    for (const auto& entry : progress) {
        // The strict comparison keeps the first of two matches with the same updatedAt.
        if (Progress::matches(entry, episode) && (found == nullptr || entry.updatedAt > found->updatedAt)) found = &entry;
    }
    return found;
}

// One finished entry is enough here, even when a newer entry for the same episode stopped early.
bool episodeFinished(const CatalogItem& episode, const std::vector<PlaybackProgress>& progress) {
    return std::any_of(progress.begin(), progress.end(), [&](const PlaybackProgress& entry) {
        return Progress::matches(entry, episode) && SeriesRules::finished(entry);
    });
}

}  // namespace

bool SeriesRules::finished(const PlaybackProgress& progress) {
    // Multiplying out avoids a division: for 7,200,000 ms the limit is 6,840,000 ms. Without the
    // first test, a duration of 0 would count as finished at position 0.
    return progress.durationMs > 0 && progress.positionMs * 100 >= progress.durationMs * 95;
}

int SeriesRules::seasonOf(const CatalogItem& episode) { return episode.seasonNumber.value_or(1); }

std::optional<CatalogItem> SeriesRules::continueEpisode(const std::vector<CatalogItem>& episodes,
                                                        const std::vector<PlaybackProgress>& progress) {
    if (episodes.empty()) return std::nullopt;
    std::optional<std::size_t> last;
    const PlaybackProgress* latest = nullptr;
    for (std::size_t i = 0; i < episodes.size(); ++i) {
        const PlaybackProgress* entry = progressOf(episodes[i], progress);
        // latest and last are set together, so latest can be dereferenced once last has a value.
        if (entry != nullptr && (latest == nullptr || entry->updatedAt > latest->updatedAt)) {
            latest = entry;
            last = i;
        }
    }
    if (!last) return episodes.front();
    if (!finished(*latest)) return episodes[*last];
    // Example: of episodes 1 to 4, with 2 finished last and 3 earlier, this returns 4; if 4 is
    // finished too, the next loop returns 1.
    for (std::size_t i = *last + 1; i < episodes.size(); ++i) {
        if (!episodeFinished(episodes[i], progress)) return episodes[i];
    }
    for (const auto& episode : episodes) {
        if (!episodeFinished(episode, progress)) return episode;
    }
    return episodes.front();
}

std::optional<int> SeriesRules::openingSeason(const std::vector<CatalogItem>& episodes,
                                              const std::vector<PlaybackProgress>& progress,
                                              const std::optional<std::string>& focusEpisodeId) {
    if (seasons(episodes).size() < 2) return std::nullopt;
    if (focusEpisodeId) {
        for (const auto& episode : episodes) {
            if (episode.id == *focusEpisodeId) return seasonOf(episode);
        }
    }
    if (const auto next = continueEpisode(episodes, progress)) return seasonOf(*next);
    return std::nullopt;
}

std::vector<std::pair<int, int>> SeriesRules::seasons(const std::vector<CatalogItem>& episodes) {
    std::map<int, int> counts;
    for (const auto& episode : episodes) ++counts[seasonOf(episode)];
    // The map is ordered by season number, which gives the ascending result.
    return {counts.begin(), counts.end()};
}

std::optional<std::string> DetailRules::year(const std::optional<std::string>& releaseDate) {
    // "2024-05-01" gives 2024; "2024-05" has exactly seven characters and gives none.
    if (!releaseDate || releaseDate->size() <= 7) return std::nullopt;
    const std::string first = releaseDate->substr(0, 4);
    if (!std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return first;
}

int DetailRules::barSlots(WidthClass widthClass, bool downloadShown) {
    int slots = 3;
    if (widthClass == WidthClass::widest) slots = 6;
    if (widthClass == WidthClass::wide || widthClass == WidthClass::expanded) slots = 5;
    return slots + (downloadShown ? 1 : 0);
}

MoreSplit<DetailAction> DetailRules::splitBar(const std::vector<DetailAction>& actions, WidthClass widthClass,
                                              bool downloadShown) {
    return MoreRules::split<DetailAction>([](const DetailAction& action) { return action.pinned; },
                                          barSlots(widthClass, downloadShown), actions);
}

bool DetailRules::iconOnly(const DetailAction& action, WidthClass widthClass) {
    if (action.kind != ButtonKind::glass) return false;
    if (action.alwaysIcon || narrowClass(widthClass)) return true;
    // Of the wide classes, only the widest shows the favourite button with its label.
    return action.id == "detail-favorite" && (widthClass == WidthClass::wide || widthClass == WidthClass::expanded);
}

bool DetailRules::compactMore(WidthClass widthClass, bool downloadShown) {
    return downloadShown && narrowClass(widthClass);
}

std::string DetailRules::rating(double value) {
    char text[32];
    // The decimal sign follows the C locale, so 8.14 may read 8.1 or 8,1.
    std::snprintf(text, sizeof text, "%.1f", value);
    return std::string("\u2605 ") + text + " / 10";
}

}  // namespace zuno
