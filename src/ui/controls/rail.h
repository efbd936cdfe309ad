#pragma once

// Rail: a titled horizontal row of tiles: the heading (title-large, a heading for assistive
// technology) with an optional button at its end, then the tiles 18 pixels apart in a row that
// scrolls sideways and keeps the focused tile in view as the arrow keys move along it.
//
// Every title has a place of the tile's width in the row from the start, but its tile (with
// its pictures) is made only when the place comes within half a view of the visible part, and
// the others as they scroll near: a rail of hundreds of titles builds and lays out about a
// screenful of tiles, and the arrow keys always find the next tile made. The places are a keyed
// list, so an update keeps the tile (and the focus) of every title that stays. Main loop only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "base/event_loop.h"
#include "ui/controls/keyed_list.h"

namespace zuno {

class Rail : public Gtk::Box {
public:
    static constexpr int kTileGap = 18;

    // Makes the tile of the title at `index`; binds a tile, new or kept, to the title at
    // `index` (a bind that sees nothing new should leave the tile alone).
    using Make = std::function<std::unique_ptr<Gtk::Widget>(std::size_t index)>;
    using Bind = std::function<void(Gtk::Widget& tile, std::size_t index)>;

    explicit Rail(const std::string& title);

    void setTitle(const std::string& title);
    const std::string& title() const { return titleText_; }
    // The button after the heading (such as "See all"); not owned.
    void setEndButton(Gtk::Widget& button);
    // Space before the first and after the last tile (the screen's gutter).
    void setInset(int inset);

    // The titles by key, in display order, each in a place `tileWidth` wide. Tiles near the
    // view are made (or kept) and bound now, the others when they scroll near. `make` and
    // `bind` are kept until the next update and called then too: they must hold by value what
    // they read, or read what outlives that update.
    void update(const std::vector<std::string>& keys, int tileWidth, Make make, Bind bind = {});
    // The place the rail shows first, before its first layout (such as the episode to continue
    // with); the owner scrolls there. 0 unless set.
    void setStartIndex(std::size_t index) { startIndex_ = index; }

    std::size_t size() const noexcept { return places_.size(); }
    const std::string& keyAt(std::size_t index) const { return places_.keyAt(index); }
    // The tile of `key` or at `index`, made now if it was not yet (to give it the focus); null
    // when the rail has no such title.
    Gtk::Widget* tileFor(const std::string& key);
    Gtk::Widget* tileAt(std::size_t index);
    // The tile at `index` if it has been made, without making it.
    Gtk::Widget* madeTileAt(std::size_t index) const;
    // The place of `key` in the row (there before its tile is), null when absent.
    Gtk::Widget* placeFor(const std::string& key) const { return places_.widgetFor(key); }
    // How many tiles exist now.
    std::size_t tilesMade() const;

    // The row of places (for its opacity, say); its children are not the tiles.
    Gtk::Widget& row() { return places_; }
    Gtk::ScrolledWindow& scroller() { return scroller_; }

private:
    void fill(Gtk::Widget& place, std::size_t index);
    // Makes the tiles of the places within reach of the view (before the first layout: around
    // the start index).
    void fillNearView();
    void fillSoon();

    std::string titleText_;
    Gtk::Box heading_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label title_;
    Gtk::ScrolledWindow scroller_;
    KeyedList places_{Gtk::ORIENTATION_HORIZONTAL, kTileGap};
    int tileWidth_ = 0;
    int placeWidth_ = 0;  // the tile's width as made (its focus ring included), at least tileWidth_
    Make make_;
    Bind bind_;
    std::size_t startIndex_ = 0;
    // The span of places last found near the view, for the places an update adds.
    std::size_t nearFirst_ = 0;
    std::size_t nearLast_ = 0;
    Timer filling_;
};

}  // namespace zuno
