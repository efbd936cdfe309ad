/*
 * Filters, groups and labels lists of downloads for display, with no state kept between calls.
 * Each function walks the list it is given once and returns copies, so a result stays valid after
 * the caller's list changes. Input order carries through to the results, and only episodesOf()
 * sorts. The season button works the other way round: it starts from catalog episodes and looks up
 * the download of each one through a callback.
 */
#include "ui/controls/download_view_rules.h"

#include <algorithm>
#include <map>
#include <utility>

#include "ui/controls/download_display.h"
#include "ui/strings/strings.h"

namespace zuno {

std::vector<Download> DownloadViewRules::pending(const std::vector<Download>& downloads) {
    std::vector<Download> result;
    for (const Download& download : downloads) {
        if (isPending(download)) result.push_back(download);
    }
    return result;
}

std::vector<Download> DownloadViewRules::completedMovies(const std::vector<Download>& downloads) {
    std::vector<Download> result;
    for (const Download& download : downloads) {
        if (download.kind == ContentKind::MOVIE && isCompleted(download)) result.push_back(download);
    }
    return result;
}

QueueLayout DownloadViewRules::queue(const std::vector<Download>& downloads, const DownloadActivity& activity) {
    QueueLayout layout;
    layout.active = activity.active(downloads);
    // The active card stands as number 1, so the rest start at 2. With A, B and C pending and B
    // active, A gets 2, B is skipped and C gets 3.
    int number = layout.active ? 2 : 1;
    for (const Download& download : downloads) {
        if (isPending(download)) {
            // Set before the active download is skipped, so a queue whose only pending entry is
            // the active one still reports pending work while upNext stays empty.
            layout.anyPending = true;
            if (layout.active && layout.active->id == download.id) continue;
            layout.upNext.push_back({download, number++});
        } else if (download.state == DownloadState::PAUSED || download.state == DownloadState::FAILED) {
            layout.attention.push_back(download);
        }
    }
    return layout;
}

std::vector<SeriesGroup> DownloadViewRules::seriesGroups(const std::vector<Download>& downloads, const Watched& watched) {
    std::vector<SeriesGroup> groups;
    std::map<std::string, std::size_t> index;
    for (const Download& download : downloads) {
        if (download.kind != ContentKind::EPISODE || !download.parentId) continue;
        // Maps a parent id to its position in groups. For a new id, groups.size() is exactly the
        // slot the push_back below fills. Positions are stored rather than pointers because
        // push_back may move the elements.
        auto [at, added] = index.try_emplace(*download.parentId, groups.size());
        // allWatched starts true and is only ever cleared, by the first completed episode that
        // falls short.
        if (added) groups.push_back({*download.parentId, download, 0, 0, 0, true});
        SeriesGroup& group = groups[at->second];
        if (isPending(download)) ++group.pendingCount;
        // The counts, the bytes and the watched check below cover completed episodes only, so an
        // unfinished download can't clear allWatched.
        if (!isCompleted(download)) continue;
        ++group.completedCount;
        group.completedBytes += download.totalBytes;
        // Without a watched callback no completed episode counts as watched. A share of exactly
        // 0.95 passes, 0.94 does not.
        if (!watched || watched(download) < 0.95) group.allWatched = false;
    }
    // Has to wait until the loop is over, since erasing shifts the positions held in index. It
    // also drops the groups whose allWatched is still true merely because nothing was completed.
    std::erase_if(groups, [](const SeriesGroup& group) { return group.completedCount == 0; });
    return groups;
}

std::vector<Download> DownloadViewRules::episodesOf(const std::vector<Download>& downloads, const std::string& parentId) {
    std::vector<Download> result;
    for (const Download& download : downloads) {
        // parentId is an optional here, and an empty optional equals no string, so downloads
        // without a parent are left out whatever id is asked for.
        if (download.parentId == parentId) result.push_back(download);
    }
    // Pairs compare by season first and episode second: (1, 12) comes before (2, 1), and an
    // episode with neither number sorts as (0, 0) at the front. Ties keep their input order
    // because the sort is stable.
    std::stable_sort(result.begin(), result.end(), [](const Download& a, const Download& b) {
        return std::pair(a.seasonNumber.value_or(0), a.episodeNumber.value_or(0)) <
               std::pair(b.seasonNumber.value_or(0), b.episodeNumber.value_or(0));
    });
    return result;
}

SeasonDownload DownloadViewRules::season(const std::vector<CatalogItem>& episodes, std::optional<int> season,
                                         const std::function<std::optional<Download>(const std::string&)>& downloadFor) {
    const Strings& s = currentStrings();
    std::vector<CatalogItem> selection;
    for (const CatalogItem& episode : episodes) {
        if (!season || episode.seasonNumber.value_or(1) == *season) selection.push_back(episode);
    }
    int completed = 0;
    int pendingCount = 0;
    int stopped = 0;  // paused or failed
    for (const CatalogItem& episode : selection) {
        const auto download = downloadFor(std::string(episode.id.view()));
        // An episode without a download still counts in total, so it keeps the selection from
        // being reported as done.
        if (!download) continue;
        if (isCompleted(*download)) ++completed;
        if (isPending(*download)) ++pendingCount;
        if (download->state == DownloadState::PAUSED || download->state == DownloadState::FAILED) ++stopped;
    }
    const int total = static_cast<int>(selection.size());
    // The check on total matters for an empty selection, where 0 == 0 would otherwise read as
    // done. Such a selection ends as Kind::queue with no episodes.
    if (total > 0 && completed == total) {
        return {SeasonDownload::Kind::done, IconName::check, season ? s.downloadSeasonDone(*season) : s.downloadAllDone, {}};
    }
    // Pending work wins over stopped episodes. With 10 episodes, 4 completed, 1 pending and 2
    // failed, the label is built from 4 and 10, and no episodes are handed back.
    if (pendingCount > 0) {
        return {SeasonDownload::Kind::downloading, IconName::clock, s.downloadSeasonProgress(completed, total), {}};
    }
    // Queueing the selection again also restarts its paused and failed episodes.
    return {SeasonDownload::Kind::queue, stopped > 0 ? IconName::resume : IconName::download, season ? s.downloadSeason(*season) : s.downloadAllEpisodes,
            std::move(selection)};
}

std::string DownloadViewRules::displayTitle(const Download& download) {
    // An empty series title is treated like a missing one, so the text never starts with a bare
    // separator.
    if (download.kind == ContentKind::EPISODE && download.seriesTitle && !download.seriesTitle->empty()) {
        return *download.seriesTitle + " · " + download.title;
    }
    return download.title;
}

long long DownloadViewRules::completedBytes(const std::vector<Download>& downloads) {
    long long total = 0;
    for (const Download& download : downloads) {
        if (isCompleted(download)) total += download.totalBytes;
    }
    return total;
}

int DownloadViewRules::minutesLeft(const PlaybackProgress& progress) {
    // Clamping comes first, so a position past the end gives 0 rather than a negative number. The
    // division drops the remainder: 119,999 ms left gives 1, and 59,999 ms gives 0.
    return static_cast<int>(std::max<long long>(0, progress.durationMs - progress.positionMs) / 60000);
}

}  // namespace zuno
