#pragma once

// The pure rules of the downloads screens and the season button: which downloads each tab
// shows and in what order, how the queue is numbered, the series groups and their status, the
// order of a series' episodes, what the season button offers, and the watch rules of a
// download. No widgets.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/downloads/download.h"
#include "data/records/catalog.h"
#include "ui/theme/icons.h"

namespace zuno {

// The queue tab: the active card, the other pending downloads numbered from 2 under a card and
// from 1 without one, and the paused and failed downloads.
struct QueueLayout {
    struct Numbered {
        Download download;
        int number = 0;
    };
    std::optional<Download> active;
    std::vector<Numbered> upNext;
    std::vector<Download> attention;
    bool anyPending = false;

    bool empty() const { return !active && upNext.empty() && attention.empty(); }
};

// One poster of the series tab: the downloads sharing a parent id, with at least one completed.
struct SeriesGroup {
    std::string parentId;
    Download first;  // the group's first download in queue order: its series item is shown
    int completedCount = 0;
    long long completedBytes = 0;
    int pendingCount = 0;
    bool allWatched = false;  // every completed episode watched to at least 0.95
};

// What the season button offers for a selection of episodes.
struct SeasonDownload {
    enum class Kind { done, downloading, queue };
    Kind kind = Kind::queue;
    IconName icon = IconName::download;
    std::string label;
    // Kind::queue: the episodes to hand to the queue (all of the selection; those already
    // downloaded or queued are left alone by the queue, paused and failed ones start again).
    std::vector<CatalogItem> episodes;
};

class DownloadViewRules {
public:
    // The watched share of a download for the active profile, 0 … 1 (0 without a record).
    using Watched = std::function<double(const Download&)>;

    static std::vector<Download> pending(const std::vector<Download>& downloads);
    static std::vector<Download> completedMovies(const std::vector<Download>& downloads);
    static QueueLayout queue(const std::vector<Download>& downloads, const DownloadActivity& activity);
    static std::vector<SeriesGroup> seriesGroups(const std::vector<Download>& downloads, const Watched& watched);
    // The downloads with `parentId`, ordered by (season, episode) with missing numbers as 0.
    // Date-numbered episodes (20240101) stay inside their season.
    static std::vector<Download> episodesOf(const std::vector<Download>& downloads, const std::string& parentId);

    // `season`: the selected season (episodes without a number count as season 1), or none for
    // every episode. `downloadFor` gives the download of an episode id. Says "Downloading"
    // only while some episode of the selection is pending: failed and paused episodes are
    // offered to the queue again.
    static SeasonDownload season(const std::vector<CatalogItem>& episodes, std::optional<int> season,
                                 const std::function<std::optional<Download>(const std::string&)>& downloadFor);

    // "{series title} · {title}" for an episode with a series title, else the title.
    static std::string displayTitle(const Download& download);
    // The summed size of the completed downloads of the list.
    static long long completedBytes(const std::vector<Download>& downloads);
    // Whole minutes left of a progress record (duration minus position).
    static int minutesLeft(const PlaybackProgress& progress);
};

}  // namespace zuno
