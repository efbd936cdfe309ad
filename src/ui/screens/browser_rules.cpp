/*
 * Works out the browser's measurements and guide lookups from the arguments alone, with no widgets
 * and no stored state. The layout follows from the width class, and the poster geometry from the
 * column rules and the caption scale. Both guide searches bisect on the start time, so programmes
 * must come ordered by start.
 */
#include "ui/screens/browser_rules.h"

#include <algorithm>
#include <cmath>

#include <glib.h>
#include <pango/pango.h>

#include "base/text.h"
#include "ui/strings/poster_size_text.h"

namespace zuno {

BrowserLayout BrowserRules::layout(int windowWidth, double textScale) {
    BrowserLayout layout;
    layout.widthClass = widthClassOf(windowWidth, textScale);
    layout.panel = layout.widthClass == WidthClass::expanded || layout.widthClass == WidthClass::widest;
    layout.tabsInBar = layout.panel && windowWidth >= 1280;
    layout.compact = layout.widthClass == WidthClass::compact;
    // Compares enumerators by order, so WidthClass must stay sorted from narrow to wide.
    layout.preview = layout.widthClass >= WidthClass::wide;
    // Three tenths of the window within 340 to 480: a width of 1400 gives 420, and 1700 would give
    // 510 but is cut to 480.
    if (layout.preview) layout.previewWidth = std::clamp(static_cast<int>(std::lround(windowWidth * 0.3)), 340, 480);
    return layout;
}

PosterGridGeometry BrowserRules::posterGrid(PosterSize size, double availableWidth) {
    PosterGridGeometry grid;
    const double width = std::max(1.0, availableWidth);
    const double base = std::clamp(width / 6, 120.0, 190.0);
    grid.columns = std::clamp(PosterSizeRules::columns(size, base, width), 1, 12);
    // Gaps lie between columns, not at the ends: 5 columns in 1000 leave (1000 - 80) / 5 = 184 for
    // a tile.
    const double tile = (width - (grid.columns - 1) * PosterGridGeometry::gap) / grid.columns;
    grid.tileWidth = std::max(1, static_cast<int>(std::floor(tile)));
    // Uses the unrounded tile width. A tile of 184 with caption scale 1 gives 276 + 10 + 40.5 + 24
    // = 350.5.
    grid.rowHeight = tile * 1.5 + 10 + posterCaptionScale(size) * 30 * 1.35 + 24;
    return grid;
}

double BrowserRules::firstOffset(std::size_t index, std::size_t count, int columns, double rowHeight,
                                 double viewHeight) {
    if (count == 0) return 0;
    const std::size_t clamped = std::min(index, count - 1);
    const auto row = static_cast<double>(clamped / static_cast<std::size_t>(std::max(1, columns)));
    // Row 6 of height 300 in a view of 900 gives 1800 - 300 = 1500; row 0 would give -300 and
    // becomes 0.
    return std::max(0.0, row * rowHeight - viewHeight / 3);
}

double BrowserRules::channelRowHeight(bool preview, double textScale) {
    return (preview ? 76.0 : 88.0) * textScale;
}

std::string BrowserRules::categoryBadge(std::string_view name) {
    const std::string clean = text::sanitizeUtf8(text::trim(name));
    if (text::isBlank(clean)) return {};
    // The first grapheme, so that an accented letter, a flag or an emoji with its modifiers
    // stays whole.
    const int characters = static_cast<int>(g_utf8_strlen(clean.data(), static_cast<gssize>(clean.size())));
    // Pango fills one entry per character and one more for the position after the last.
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(characters) + 1);
    pango_get_log_attrs(clean.data(), static_cast<int>(clean.size()), -1, nullptr, attrs.data(),
                        static_cast<int>(attrs.size()));
    int end = 1;
    while (end < characters && !attrs[static_cast<std::size_t>(end)].is_cursor_position) ++end;
    // The end is counted in characters, so it is turned into a byte position before the text is
    // cut.
    const char* stop = g_utf8_offset_to_pointer(clean.data(), end);
    return text::toUpper(std::string_view(clean.data(), static_cast<std::size_t>(stop - clean.data())));
}

std::string BrowserRules::channelNumber(const std::optional<int>& number, std::size_t index) {
    std::string digits = std::to_string(number ? static_cast<long long>(*number) : static_cast<long long>(index) + 1);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

const Programme* BrowserRules::onNow(const std::vector<Programme>& programmes, long long now) {
    // The last programme that started by now is the one on, unless it has ended.
    auto after = std::upper_bound(programmes.begin(), programmes.end(), now,
                                  [](long long at, const Programme& p) { return at < p.startsAt; });
    if (after == programmes.begin()) return nullptr;
    const Programme& candidate = *std::prev(after);
    // The end is exclusive: a programme ending at 200 is no longer on at 200.
    return now < candidate.endsAt ? &candidate : nullptr;
}

std::vector<const Programme*> BrowserRules::upcoming(const std::vector<Programme>& programmes, long long now,
                                                     std::size_t limit) {
    auto first = std::upper_bound(programmes.begin(), programmes.end(), now,
                                  [](long long at, const Programme& p) { return at < p.startsAt; });
    std::vector<const Programme*> next;
    // The results point into the caller's vector and hold only while it is unchanged.
    for (auto it = first; it != programmes.end() && next.size() < limit; ++it) next.push_back(&*it);
    return next;
}

double BrowserRules::progress(const Programme& programme, long long now) {
    // Guards the division below against a programme of zero or negative length.
    if (programme.endsAt <= programme.startsAt) return 0;
    return std::clamp(static_cast<double>(now - programme.startsAt) /
                          static_cast<double>(programme.endsAt - programme.startsAt),
                      0.0, 1.0);
}

}  // namespace zuno
