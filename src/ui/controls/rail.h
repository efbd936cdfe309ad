#pragma once

// Rail: a titled horizontal row of tiles: the heading (title-large, a heading for assistive
// technology) with an optional button at its end, then the tiles 18 pixels apart in a row that
// scrolls sideways and keeps the focused tile in view as the arrow keys move along it. The
// tiles are a keyed list, so an update keeps the tile under the focus. Main loop only.

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "ui/controls/keyed_list.h"

namespace zuno {

class Rail : public Gtk::Box {
public:
    static constexpr int kTileGap = 18;

    explicit Rail(const std::string& title);

    void setTitle(const std::string& title);
    const std::string& title() const { return titleText_; }
    // The button after the heading (such as "See all"); not owned.
    void setEndButton(Gtk::Widget& button);
    // Space before the first and after the last tile (the screen's gutter).
    void setInset(int inset);

    KeyedList& tiles() { return tiles_; }
    Gtk::ScrolledWindow& scroller() { return scroller_; }

private:
    std::string titleText_;
    Gtk::Box heading_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label title_;
    Gtk::ScrolledWindow scroller_;
    KeyedList tiles_{Gtk::ORIENTATION_HORIZONTAL, kTileGap};
};

}  // namespace zuno
