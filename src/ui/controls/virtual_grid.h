#pragma once

// VirtualGrid: a scrolling grid (or, with one column, a list) of any number of items in which
// only the visible tiles have widgets. Tiles come from a factory, are bound to an item index by
// the owner, and are recycled as the view scrolls. Tiles are placed in a viewport the size of
// the widget (never a window as tall as the content, which X cannot hold for a million items)
// and a separate scrollbar drives the offset. Arrow keys, Page Up/Down, Home and End move the
// focus by index; the focused tile is kept in view; columns mirror in right-to-left. The number
// of columns, the tile size and the gaps can follow the width through a layout rule. Tiles are
// kept for about one viewport beyond the visible rows (half above, half below), so a step of
// the arrow keys or the wheel rarely binds a tile. Main loop.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrollbar.h>

#include "base/event_loop.h"

namespace zuno {

class VirtualGrid : public Gtk::Box {
public:
    struct Options {
        int tileWidth = 180;
        int tileHeight = 280;
        int spacing = 18;
        int padding = 24;          // around the grid, both axes
        bool list = false;         // one column; tiles take the full width
    };
    // The grid's geometry at a width: what a layout rule answers.
    struct Layout {
        int columns = 1;
        int tileWidth = 180;
        int tileHeight = 280;
        int columnGap = 18;
        int rowGap = 18;
        bool operator==(const Layout&) const = default;
    };
    // Given the width inside the padding.
    using LayoutRule = std::function<Layout(int width)>;
    enum class Alignment { nearest, start, centre, end };
    using Factory = std::function<std::unique_ptr<Gtk::Widget>()>;
    using Binder = std::function<void(Gtk::Widget& tile, std::size_t index)>;

    VirtualGrid(Options options, Factory factory, Binder binder);
    ~VirtualGrid() override;

    // The number of items; existing tiles are re-bound.
    void setCount(std::size_t count);
    std::size_t count() const { return count_; }

    // Focuses the tile of `index` (clamped), scrolling it into view.
    void focusIndex(std::size_t index);
    // The index of the focused tile, if a tile has focus.
    std::optional<std::size_t> focusedIndex() const;
    // Scrolls the row of `index` into view: by as little as needed (nearest), or to the top,
    // middle or bottom of the view.
    void scrollToIndex(std::size_t index, Alignment alignment = Alignment::nearest);

    // Columns, tile size and gaps from now on follow the width through `rule`; tiles are
    // re-bound when the tile size changes, so a binder can size its tile from layout().
    void setLayoutRule(LayoutRule rule);
    const Layout& layout() const { return layout_; }
    int columns() const { return layout_.columns; }
    // Tiles that currently have widgets, and the widget of an index if it has one.
    std::size_t liveTiles() const { return live_.size(); }
    std::size_t pooledTiles() const { return pool_.size(); }
    Gtk::Widget* tileAt(std::size_t index) const;
    // The index a tile widget is bound to.
    std::optional<std::size_t> indexOf(const Gtk::Widget& tile) const;
    Glib::RefPtr<Gtk::Adjustment> adjustment() const { return adjustment_; }

    // Brings the tiles in line with the size and scroll offset now (normally on the next turn).
    void relayoutNow();

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_scroll_event(GdkEventScroll* event) override;

private:
    bool onTileKey(GdkEventKey* event, Gtk::Widget* tile);
    void scheduleRelayout();
    // Every live tile back to the spares, bound to nothing.
    void unbindAll();
    int rowHeight() const { return layout_.tileHeight + layout_.rowGap; }
    Layout layoutFor(int width) const;
    std::size_t rows() const;
    void place(Gtk::Widget& tile, std::size_t index);

    Options options_;
    Factory factory_;
    Binder binder_;
    LayoutRule rule_;
    Layout layout_;
    std::size_t count_ = 0;
    int width_ = 0, height_ = 0;
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    Gtk::Layout viewport_;
    Gtk::Scrollbar scrollbar_;
    std::vector<std::unique_ptr<Gtk::Widget>> pool_;            // every tile ever made
    std::vector<Gtk::Widget*> spare_;                           // made but unbound
    std::unordered_map<std::size_t, Gtk::Widget*> live_;        // index -> tile
    std::unordered_map<const Gtk::Widget*, std::size_t> boundTo_;
    Timer relayout_;
};

}  // namespace zuno
