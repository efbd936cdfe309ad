/*
 * Shows a long run of items by moving a small pool of tiles about inside a viewport that itself
 * stays put. Scrolling, a new size, a new count and a new layout rule lead to relayoutNow, which
 * updates the adjustment, returns tiles that left the range to the spares and binds tiles for the
 * indices that entered it. live_ and boundTo_ are inverse maps and must change together; pool_
 * owns the widgets, while the other containers hold raw pointers. Keyboard movement computes a
 * target index, scrolls there first so that its tile exists, and then grabs the focus.
 */
#include "ui/controls/virtual_grid.h"

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>

namespace zuno {

// layoutFor reads options_ and rule_, so both must stay declared before layout_. Width 0 gives a
// provisional layout that relayoutNow replaces once a size is known.
VirtualGrid::VirtualGrid(Options options, Factory factory, Binder binder)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      options_(options),
      factory_(std::move(factory)),
      binder_(std::move(binder)),
      layout_(layoutFor(0)),
      adjustment_(Gtk::Adjustment::create(0, 0, 1, 40, 400, 1)),
      scrollbar_(adjustment_, Gtk::ORIENTATION_VERTICAL) {
    viewport_.set_hexpand(true);
    viewport_.set_vexpand(true);
    viewport_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    pack_start(viewport_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(scrollbar_, Gtk::PACK_SHRINK);
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    // The handler runs inside set_value, so tiles are already in place when a call that moved the
    // offset returns.
    adjustment_->signal_value_changed().connect([this] { relayoutNow(); });
    get_accessible()->set_role(options_.list ? Atk::ROLE_LIST : Atk::ROLE_TABLE);
}

VirtualGrid::~VirtualGrid() = default;

// Division rounded up, so a partly filled last row counts: 10 items in 4 columns give (10 + 3) / 4
// = 3 rows.
std::size_t VirtualGrid::rows() const {
    const auto columns = static_cast<std::size_t>(layout_.columns);
    return columns == 0 ? 0 : (count_ + columns - 1) / columns;
}

VirtualGrid::Layout VirtualGrid::layoutFor(int width) const {
    const int inner = std::max(1, width - 2 * options_.padding);
    if (rule_) {
        Layout layout = rule_(inner);
        // Whatever the rule answers, columns stay at least 1, because place and onTileKey divide
        // by it. A list ignores the rule's columns and tile width.
        layout.columns = options_.list ? 1 : std::max(1, layout.columns);
        layout.tileWidth = options_.list ? inner : std::max(1, layout.tileWidth);
        layout.tileHeight = std::max(1, layout.tileHeight);
        return layout;
    }
    Layout layout{1, options_.tileWidth, options_.tileHeight, options_.spacing, options_.spacing};
    if (options_.list) {
        layout.tileWidth = inner;
    } else {
        // n tiles need n - 1 gaps, hence the one spacing added to the width. With the default
        // options and width 1000, inner is 952 and 970 / 198 gives 4 columns; five would need 972
        // pixels.
        layout.columns = std::max(1, (inner + options_.spacing) / (options_.tileWidth + options_.spacing));
    }
    return layout;
}

void VirtualGrid::setLayoutRule(LayoutRule rule) {
    rule_ = std::move(rule);
    scheduleRelayout();
}

// Keeps the widgets for reuse. Until relayoutNow runs again no index has a tile, so tileAt and
// focusedIndex find nothing.
void VirtualGrid::unbindAll() {
    for (auto& [index, tile] : live_) {
        boundTo_.erase(tile);
        tile->hide();
        spare_.push_back(tile);
    }
    live_.clear();
}

// Calling this with an unchanged count is a way to refresh the tiles after the items' data
// changed. Before the first allocation it just stores the count.
void VirtualGrid::setCount(std::size_t count) {
    count_ = count;
    // Every live tile may now show another item (or none).
    unbindAll();
    relayoutNow();
}

void VirtualGrid::on_size_allocate(Gtk::Allocation& allocation) {
    // The children are allocated first, so viewport_ already has the width left beside the
    // scrollbar. The comparison below ends the cycle in which place requests tile sizes, which can
    // cause another allocation.
    Gtk::Box::on_size_allocate(allocation);
    const int width = viewport_.get_allocated_width();
    const int height = viewport_.get_allocated_height();
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        scheduleRelayout();
    }
}

void VirtualGrid::scheduleRelayout() {
    // Never re-layout inside an allocation: on the next loop turn.
    if (!relayout_.pending()) relayout_ = Timer::once(0, [this] { relayoutNow(); });
}

// A wheel step moves half a row, 149 pixels with the default 280 + 18, and a smooth event moves
// delta_y times that. Left and right steps return false and stay available to the parent.
bool VirtualGrid::on_scroll_event(GdkEventScroll* event) {
    double delta = 0;
    switch (event->direction) {
    case GDK_SCROLL_UP: delta = -rowHeight() / 2.0; break;
    case GDK_SCROLL_DOWN: delta = rowHeight() / 2.0; break;
    case GDK_SCROLL_SMOOTH: delta = event->delta_y * rowHeight() / 2.0; break;
    default: return false;
    }
    // std::clamp needs a high bound not below 0: the adjustment starts with upper and page size
    // both 1, and relayoutNow never sets upper below the page.
    adjustment_->set_value(std::clamp(adjustment_->get_value() + delta, 0.0,
                                      adjustment_->get_upper() - adjustment_->get_page_size()));
    return true;
}

// Index 9 in 4 columns is row 2, column 1. With the default options that is x = 24 + 198 = 222
// and, at scroll offset 500, y = 24 + 2 * 298 - 500 = 120. Rows above the view get a negative y.
void VirtualGrid::place(Gtk::Widget& tile, std::size_t index) {
    const auto columns = static_cast<std::size_t>(layout_.columns);
    const int column = static_cast<int>(index % columns);
    const long long row = static_cast<long long>(index / columns);
    const int tileWidth = layout_.tileWidth;
    int x = options_.padding + column * (tileWidth + layout_.columnGap);
    if (get_direction() == Gtk::TEXT_DIR_RTL) {
        // Mirrored by the width the tile takes, which may be more than the layout's (a poster
        // tile adds the room of its focus ring): else its end would pass the viewport's.
        int minimum = 0;
        int natural = 0;
        tile.get_preferred_width(minimum, natural);
        x = width_ - x - std::max(tileWidth, minimum);
    }
    const double y = options_.padding + row * static_cast<double>(rowHeight()) - adjustment_->get_value();
    tile.set_size_request(tileWidth, layout_.tileHeight);
    viewport_.move(tile, x, static_cast<int>(std::lround(y)));
}

void VirtualGrid::relayoutNow() {
    // This pass does the work a pending timer was set for. Without a size it stops here, and
    // on_size_allocate schedules another pass when one arrives.
    relayout_.cancel();
    if (width_ <= 0 || height_ <= 0) return;
    const Layout layout = layoutFor(width_);
    std::optional<std::size_t> refocus;
    if (layout != layout_) {
        // Must be read before unbindAll, which empties the map that focusedIndex searches.
        refocus = focusedIndex();
        layout_ = layout;
        // Indices move to other places (and tiles to other sizes): bind afresh.
        unbindAll();
    }
    // The last row has no gap after it: three default rows take 48 + 3 * 298 - 18 = 924 pixels.
    const double content = 2.0 * options_.padding + rows() * static_cast<double>(rowHeight()) -
                           (rows() > 0 ? layout_.rowGap : 0);
    const double page = height_;
    const double value = std::clamp(adjustment_->get_value(), 0.0, std::max(0.0, content - page));
    adjustment_->freeze_notify();
    // Upper and page size are set before the value, because set_value clamps against them.
    adjustment_->set_upper(std::max(content, page));
    adjustment_->set_page_size(page);
    adjustment_->set_page_increment(page * 0.9);
    adjustment_->set_step_increment(rowHeight() / 2.0);
    // This re-enters relayoutNow through the signal. The nested pass finds the value already in
    // range and does not set it again, so the recursion stops there.
    if (value != adjustment_->get_value()) adjustment_->set_value(value);
    adjustment_->thaw_notify();

    // Visible rows, and half a viewport more above and below.
    const double top = adjustment_->get_value() - options_.padding;
    // With offset 1000, page 600 and default sizes, top is 976: the first row is floor(676 / 298)
    // = 2 and the last is floor(1876 / 298) = 6.
    long long firstRow = static_cast<long long>(std::floor((top - page / 2) / rowHeight()));
    long long lastRow = static_cast<long long>(std::floor((top + page * 1.5) / rowHeight()));
    firstRow = std::max(0LL, firstRow);
    // The cast comes before the subtraction so that zero rows give -1 instead of wrapping round;
    // the range then stays empty and the live tiles are recycled.
    lastRow = std::min(static_cast<long long>(rows()) - 1, lastRow);
    std::size_t first = 0, last = 0;  // [first, last)
    if (lastRow >= firstRow && count_ > 0) {
        const auto columns = static_cast<std::size_t>(layout_.columns);
        first = static_cast<std::size_t>(firstRow) * columns;
        last = std::min(count_, static_cast<std::size_t>(lastRow + 1) * columns);
    }

    // Recycle tiles that left the range (keeping a focused one would strand the focus
    // off-screen; the grid moves focus by index instead).
    for (auto it = live_.begin(); it != live_.end();) {
        // Recycling runs before binding, so tiles released here serve the indices that enter below
        // and the factory is called only when no spare is left.
        if (it->first < first || it->first >= last) {
            boundTo_.erase(it->second);
            it->second->hide();
            spare_.push_back(it->second);
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t index = first; index < last; ++index) {
        auto found = live_.find(index);
        Gtk::Widget* tile = nullptr;
        if (found != live_.end()) {
            tile = found->second;
        } else {
            if (spare_.empty()) {
                auto made = factory_();
                // The final false puts this handler ahead of the tile's default one. The raw
                // pointer stays valid because pool_ keeps the tile as long as the grid lives.
                made->signal_key_press_event().connect(
                    [this, raw = made.get()](GdkEventKey* event) { return onTileKey(event, raw); },
                    false);
                viewport_.put(*made, 0, 0);
                spare_.push_back(made.get());
                pool_.push_back(std::move(made));
            }
            tile = spare_.back();
            spare_.pop_back();
            live_[index] = tile;
            // Both maps are filled before the binder runs, so it may ask indexOf or tileAt;
            // binding before show keeps a recycled tile from appearing with its former item.
            boundTo_[tile] = index;
            binder_(*tile, index);
            tile->show();
        }
        // Tiles that stayed bound are placed again too, since the offset may have moved.
        place(*tile, index);
    }
    // A new layout moved the focused item: it keeps the focus at its new place.
    if (refocus) {
        if (Gtk::Widget* tile = tileAt(*refocus)) tile->grab_focus();
    }
}

Gtk::Widget* VirtualGrid::tileAt(std::size_t index) const {
    auto found = live_.find(index);
    return found == live_.end() ? nullptr : found->second;
}

std::optional<std::size_t> VirtualGrid::indexOf(const Gtk::Widget& tile) const {
    auto found = boundTo_.find(&tile);
    if (found == boundTo_.end()) return std::nullopt;
    return found->second;
}

// Counts focus on the tile widget itself, not on a child inside it. The search covers the live
// tiles, not the items.
std::optional<std::size_t> VirtualGrid::focusedIndex() const {
    for (const auto& [index, tile] : live_) {
        if (tile->has_focus()) return index;
    }
    return std::nullopt;
}

void VirtualGrid::scrollToIndex(std::size_t index, Alignment alignment) {
    if (count_ == 0 || layout_.columns <= 0) return;
    index = std::min(index, count_ - 1);
    const double rowTop =
        options_.padding + static_cast<double>(index / static_cast<std::size_t>(layout_.columns)) * rowHeight();
    const double rowBottom = rowTop + layout_.tileHeight;
    const double value = adjustment_->get_value();
    const double page = adjustment_->get_page_size();
    double target = value;
    // The ring around a focused tile reaches into the padding: keep that margin in view too.
    const double margin = std::min<double>(options_.padding, layout_.rowGap);
    switch (alignment) {
    case Alignment::nearest:
        // For a row at 620 to 900, offset 0, page 600 and margin 18, the second test gives 918 -
        // 600 = 318. If the row with its margins is taller than the view and both tests hold, the
        // bottom edge wins.
        if (rowTop - margin < value) target = rowTop - margin;
        if (rowBottom + margin > value + page) target = rowBottom + margin - page;
        break;
    case Alignment::start: target = rowTop - margin; break;
    case Alignment::centre: target = (rowTop + rowBottom - page) / 2; break;
    case Alignment::end: target = rowBottom + margin - page; break;
    }
    target = std::clamp(target, 0.0, std::max(0.0, adjustment_->get_upper() - page));
    if (target != value) adjustment_->set_value(target);
    // Needed when the target equals the current value: no signal fires then, yet the caller relies
    // on the tile being bound.
    relayoutNow();
}

void VirtualGrid::focusIndex(std::size_t index) {
    if (count_ == 0) return;
    index = std::min(index, count_ - 1);
    if (width_ <= 0) {
        // Not laid out yet: focus once the size is known.
        relayout_ = Timer::once(0, [this, index] { focusIndex(index); });
        return;
    }
    scrollToIndex(index);
    if (Gtk::Widget* tile = tileAt(index)) tile->grab_focus();
}

// True consumes the key; false leaves it to the focus handling outside the grid.
bool VirtualGrid::onTileKey(GdkEventKey* event, Gtk::Widget* tile) {
    auto current = indexOf(*tile);
    if (!current || count_ == 0) return false;
    const long long index = static_cast<long long>(*current);
    const long long columns = layout_.columns;
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    const long long visibleRows =
        std::max(1LL, static_cast<long long>(adjustment_->get_page_size() / rowHeight()));
    long long target = index;
    switch (event->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        if (event->state & GDK_MOD1_MASK) return false;  // Alt+Left is back
        if (options_.list) return false;
        // In 4 columns, index 4 going left gives 3, which is in another row. From index 0 the
        // target is -1, and -1 / 4 truncates to row 0, so the separate test for negatives is
        // needed.
        target = index + (rtl ? 1 : -1);
        // Leaving the row sideways is left to the screen's own focus movement.
        if (target / columns != index / columns || target < 0 || target >= static_cast<long long>(count_))
            return false;
        break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        if (options_.list) return false;
        target = index + (rtl ? -1 : 1);
        if (target / columns != index / columns || target < 0 || target >= static_cast<long long>(count_))
            return false;
        break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        if (index < columns) return false;  // the top row hands focus to what is above
        target = index - columns;
        break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        // With 10 items in 4 columns, Down from index 7 would reach 11 and goes to 9 instead. In
        // the last row the key is consumed and the focus stays.
        if (index + columns >= static_cast<long long>(count_)) {
            // Into the last, shorter row: its last tile.
            if (index / columns == (static_cast<long long>(count_) - 1) / columns) return true;
            target = static_cast<long long>(count_) - 1;
        } else {
            target = index + columns;
        }
        break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        // The lower bound keeps the column: index 5 in 4 columns, two rows up, gives max(1, -3) =
        // 1. Page Down stops at the last item, whatever its column.
        target = std::max(index % columns, index - visibleRows * columns);
        break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        target = std::min(static_cast<long long>(count_) - 1, index + visibleRows * columns);
        break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        target = 0;
        break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        target = static_cast<long long>(count_) - 1;
        break;
    default:
        return false;
    }
    focusIndex(static_cast<std::size_t>(target));
    return true;
}

}  // namespace zuno
