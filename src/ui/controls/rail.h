#pragma once

// Rail: a titled horizontal row of tiles: the heading (title-large, a heading for assistive
// technology) with an optional button at its end, then the tiles 18 pixels apart in a row that
// scrolls sideways and keeps the focused tile in view as the arrow keys move along it.
//
// Only the tiles within half a view of the visible part exist (with their pictures); a spacer
// on either side stands for the others, so the row has its full length and what it costs does
// not grow with the number of titles. Tiles are made as they scroll near and dropped as they
// scroll away, so the arrow keys always find the next tile made. An update keeps the tile (and
// the focus) of every title that stays, and the focused tile is kept however far the view goes.
// Main loop only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "base/event_loop.h"

namespace zuno {

class Rail : public Gtk::Box {
public:
    static constexpr int kTileGap = 18;

    // Makes the tile of the title at `index`; binds a tile, new or kept, to the title at
    // `index` (a bind that sees nothing new should leave the tile alone).
    using Make = std::function<std::unique_ptr<Gtk::Widget>(std::size_t index)>;
    using Bind = std::function<void(Gtk::Widget& tile, std::size_t index)>;

    explicit Rail(const std::string& title);
    ~Rail() override;

    void setTitle(const std::string& title);
    const std::string& title() const { return titleText_; }
    // The button after the heading (such as "See all"); not owned.
    void setEndButton(Gtk::Widget& button);
    // Space before the first and after the last tile (the screen's gutter).
    void setInset(int inset);

    // The titles by key, in display order, each tile `tileWidth` wide (its focus ring aside).
    // Tiles near the view are made (or kept) and bound now, the others when they scroll near.
    // `make` and `bind` are kept until the next update and called then too: they must hold by
    // value what they read, or read what outlives that update.
    void update(const std::vector<std::string>& keys, int tileWidth, Make make, Bind bind = {});
    // The place the rail shows first, before its first layout (such as the episode to continue
    // with); the owner scrolls there with scrollToIndex() once laid out. 0 unless set.
    void setStartIndex(std::size_t index) { startIndex_ = index; }
    // Scrolls so that the tile at `index` starts the view (as far as the row allows).
    void scrollToIndex(std::size_t index);

    std::size_t size() const noexcept { return keys_.size(); }
    const std::string& keyAt(std::size_t index) const { return keys_.at(index); }
    // The tile of `key` or at `index`, made now if it was not (to give it the focus: the tiles
    // around it are made with it); null when the rail has no such title.
    Gtk::Widget* tileFor(const std::string& key);
    Gtk::Widget* tileAt(std::size_t index);
    // The tile at `index` if it exists now, without making it.
    Gtk::Widget* madeTileAt(std::size_t index) const;
    std::size_t tilesMade() const noexcept { return tiles_.size(); }

    // The row the tiles sit in (for its opacity, say).
    Gtk::Widget& row() { return row_; }
    Gtk::ScrolledWindow& scroller() { return scroller_; }

private:
    struct Tile {
        std::string key;
        std::unique_ptr<Gtk::Widget> widget;
    };
    struct Span {
        std::size_t first = 0;
        std::size_t last = 0;  // inclusive; first > last for none
    };

    // Makes exactly the tiles of `span` exist, in order, keeping those whose key stays (and
    // the focus), binding kept ones when `rebind`.
    void show(Span span, bool rebind);
    // The places within half a view of the visible part (before the first layout: around the
    // start index), widened to hold the place `keep`.
    Span nearView(std::size_t keep) const;
    // The places within a view and a half of `index`.
    Span around(std::size_t index) const;
    double viewWidth() const;
    void fillNearView();
    void fillSoon();
    void placeSpacers();
    // Gives a tile made after the row's layout the room it is about to get.
    void allocateNew(Gtk::Widget& tile, std::size_t index);
    // The index of the tile holding the window's focus, or size() when none does.
    std::size_t focusedIndex() const;
    double pitch() const { return placeWidth_ + kTileGap; }
    bool laidOut() const;

    std::string titleText_;
    Gtk::Box heading_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label title_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, kTileGap};
    Gtk::Box before_;
    Gtk::Box after_;
    int inset_ = 0;
    std::vector<std::string> keys_;
    std::vector<Tile> tiles_;  // the tiles of the places first_ onwards, in order
    std::size_t first_ = 0;
    int tileWidth_ = 0;
    int placeWidth_ = 1;  // the tile's width as made (its focus ring included), at least tileWidth_
    Make make_;
    Bind bind_;
    std::size_t startIndex_ = 0;
    Timer filling_;
};

}  // namespace zuno
