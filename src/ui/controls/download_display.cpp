/*
 * Turns a download and the state of its queue into an icon, label, tone and fraction. Completed,
 * failed and paused downloads are settled by their own state; pending ones are then judged against
 * the queue's activity and, last, by their place in the list. The checks run in order of
 * precedence and the first match returns.
 */
#include "ui/controls/download_display.h"

#include <cmath>

#include "ui/strings/format.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"

namespace zuno {
namespace {

// Rounds down, so 0.999 gives 99 and 100 appears only when the fraction reaches 1.
int percentOf(double fraction) { return static_cast<int>(std::floor(fraction * 100)); }

}  // namespace

std::uint32_t downloadToneColor(DownloadTone tone) {
    switch (tone) {
    case DownloadTone::muted: return palette::secondaryText;
    case DownloadTone::success: return palette::success;
    case DownloadTone::warning: return palette::warning;
    case DownloadTone::error: return palette::danger;
    case DownloadTone::normal: break;
    }
    return palette::text;
}

std::string sizeText(long long bytes) { return format::isolate(formatBytes(bytes)); }

bool isPending(const Download& download) {
    return download.pending();
}

bool isCompleted(const Download& download) {
    return download.state == DownloadState::COMPLETED && download.filePath.has_value();
}

DownloadDisplay downloadDisplay(const std::optional<Download>& download, DownloadQueueView queue) {
    const Strings& s = currentStrings();
    if (!download) return {IconName::download, s.downloadAction, DownloadTone::normal, std::nullopt};
    // The active transfer's progress ticks arrive in the activity, not in the list.
    const std::optional<double> fraction = queue.activity.live(*download).fraction();
    switch (download->state) {
    case DownloadState::COMPLETED: return {IconName::check, s.downloadDone, DownloadTone::success, fraction};
    case DownloadState::FAILED: return {IconName::alert, s.downloadFailed, DownloadTone::error, fraction};
    case DownloadState::PAUSED:
        return {IconName::resume, fraction ? s.downloadPaused(percentOf(*fraction)) : s.downloadPausedPlain,
                DownloadTone::normal, fraction};
    // Both pending states share the checks below: the queue's activity, not the stored state,
    // decides which download shows as transferring.
    case DownloadState::QUEUED:
    case DownloadState::DOWNLOADING: break;
    }

    const DownloadActivity& activity = queue.activity;
    if (activity.heldPlaylistId && *activity.heldPlaylistId == download->playlistId) {
        return {IconName::pauseLine, s.downloadWaitingPlayback, DownloadTone::warning, fraction};
    }
    if (activity.activeId && *activity.activeId == download->id) {
        // With an unknown size the label has no percentage, but the fraction becomes 0 instead of
        // none, so a button can still draw an empty progress ring.
        return {IconName::pauseLine,
                fraction ? s.downloadDownloading(percentOf(*fraction)) : s.downloadDownloadingPlain,
                DownloadTone::normal, fraction.value_or(0)};
    }
    // Only pending downloads count: in a list of one completed and two queued downloads, the
    // queued ones get places 1 and 2. If the id is not found, position holds the count of all
    // pending ones, so it is used only together with `listed`.
    int position = 0;
    bool listed = false;
    for (const Download& other : queue.downloads) {
        if (!isPending(other)) continue;
        ++position;
        if (other.id == download->id) {
            listed = true;
            break;
        }
    }
    // Only the first in line shows the retry wait; those behind it keep their place number.
    if (listed && position == 1 && activity.retryAt) {
        return {IconName::clock,
                activity.waitReason == DownloadWait::provider ? s.downloadWaitingProvider : s.downloadWaitingRetry,
                DownloadTone::warning, fraction};
    }
    // A download the list does not hold yet (a report racing the reload) has no place to show.
    return {IconName::clock, listed ? s.downloadQueued(position) : s.downloadQueuedPlain, DownloadTone::muted,
            fraction};
}

}  // namespace zuno
