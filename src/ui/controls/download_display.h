#pragma once

// How a title's download state is shown everywhere (the detail page's action button, episode
// controls, the queue and the offline series rows): an icon, a label in the interface language,
// a tone and the fraction downloaded. Pure: it reads the queue as the model holds it (every
// download in queue order and the queue's activity) and never touches a widget.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/downloads/download.h"
#include "ui/theme/icons.h"

namespace zuno {

enum class DownloadTone { normal, muted, success, warning, error };

// The ink, muted, success, warning or danger colour of the visual kit.
std::uint32_t downloadToneColor(DownloadTone tone);

struct DownloadDisplay {
    IconName icon = IconName::download;
    std::string label;
    DownloadTone tone = DownloadTone::normal;
    // 0 … 1; none when the size is unknown (and always none without a download).
    std::optional<double> fraction;

    bool operator==(const DownloadDisplay&) const = default;
};

// The queue a display is judged against: `downloads` in queue order (as the repository lists
// them) and the queue's latest activity report. Both must outlive the view.
struct DownloadQueueView {
    const std::vector<Download>& downloads;
    const DownloadActivity& activity;
};

// The display of `download` (none: the title has no download). A pending download shows, in
// this order of precedence: held by playback of its playlist, the active transfer, first in a
// queue that waits to retry, else its 1-based place among the pending downloads.
DownloadDisplay downloadDisplay(const std::optional<Download>& download, DownloadQueueView queue);

// QUEUED or DOWNLOADING.
bool isPending(const Download& download);
// A size as the screens write it into their texts ("791 kB"), isolated so that in right-to-left
// text the number stays before its unit.
std::string sizeText(long long bytes);
// COMPLETED with a file.
bool isCompleted(const Download& download);

}  // namespace zuno
