#pragma once

// The arithmetic of the provider browser, apart from its widgets so that tests and benchmarks
// can check it: which layout a window gets, the poster grid's geometry and where it first
// scrolls, the channel list's row height, a category's badge, a channel's number and the
// programme on now looked up in a channel's guide. Pure functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/catalog.h"
#include "data/storage/poster_size_rules.h"
#include "ui/theme/layout_metrics.h"

namespace zuno {

// How the browser lays itself out in a window.
struct BrowserLayout {
    WidthClass widthClass = WidthClass::medium;
    bool panel = false;       // the categories in a panel at the start edge; else in a drawer
    bool tabsInBar = false;   // the tabs, the filter and Sort in the navigation bar's trailing area
    bool compact = false;     // the header collapses while the list scrolls
    bool preview = false;     // the channel list has the preview panel beside it
    int previewWidth = 0;     // the preview panel's width when there is one

    bool operator==(const BrowserLayout&) const = default;
};

struct PosterGridGeometry {
    int columns = 1;
    int tileWidth = 120;
    double rowHeight = 0;     // a tile with its text and the gap below it
    static constexpr int gap = 20;

    bool operator==(const PosterGridGeometry&) const = default;
};

class BrowserRules {
public:
    static constexpr int panelWidth = 270;
    static constexpr int drawerWidth = 320;

    // The layout at a window width (logical pixels) and text scale.
    static BrowserLayout layout(int windowWidth, double textScale);

    // Columns, tile width and row height of posters of `size` in `availableWidth`.
    static PosterGridGeometry posterGrid(PosterSize size, double availableWidth);

    // The first scroll offset of a list of rows `rowHeight` tall in a view `viewHeight` tall:
    // the row of `index` (clamped to `count`) a third of the way down, never above the top.
    static double firstOffset(std::size_t index, std::size_t count, int columns, double rowHeight,
                              double viewHeight);

    // A channel row: 76 in preview layouts, else 88, times the text scale.
    static double channelRowHeight(bool preview, double textScale);

    // The badge of a category: its first character (one grapheme, never a byte of one) in upper
    // case; empty for a blank name.
    static std::string categoryBadge(std::string_view name);

    // The channel's own number, or its place in the list from 1, padded to 3 digits.
    static std::string channelNumber(const std::optional<int>& number, std::size_t index);

    // The programme on at `now` among `programmes` ordered by start: found by a binary search,
    // so a long guide costs a few comparisons per row.
    static const Programme* onNow(const std::vector<Programme>& programmes, long long now);
    // Those starting after `now`, in order, at most `limit`.
    static std::vector<const Programme*> upcoming(const std::vector<Programme>& programmes, long long now,
                                                  std::size_t limit);
    // How far `programme` has run at `now`, 0..1.
    static double progress(const Programme& programme, long long now);
};

}  // namespace zuno
