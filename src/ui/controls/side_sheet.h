#pragma once

// SideSheet: a panel that slides in from the end edge of the window (the left one in
// right-to-left languages) over a barrier that veils the screen behind it: the playback panel,
// the settings sheets and the browser's drawer. While it is open the focus stays inside it,
// back (Escape, the Back key) and a click on the barrier close it, and the focus returns to
// where it was before. It lives as an overlay layer of a Gtk::Overlay (the shell's frame gives
// screens one). Main loop only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>

#include "base/event_loop.h"
#include "ui/input/back_navigation.h"

namespace zuno {

class SideSheet {
public:
    static constexpr int kSlideMs = 200;

    // `layer` must outlive the sheet; `width` in logical pixels.
    SideSheet(Gtk::Overlay& layer, int width);
    ~SideSheet();
    SideSheet(const SideSheet&) = delete;
    SideSheet& operator=(const SideSheet&) = delete;

    // What the sheet shows; fill it before open().
    Gtk::Box& content() { return content_; }
    // A name for assistive technology (the sheet's title).
    void setLabel(const std::string& label);

    void open();
    void close();
    bool isOpen() const { return open_; }
    // Runs after the sheet closed.
    void onClosed(std::function<void()> closed) { closed_ = std::move(closed); }

    Gtk::Widget& panel() { return panel_; }
    Gtk::Widget& barrier() { return barrier_; }

private:
    void keepFocusInside(Gtk::Widget* focus);

    Gtk::Overlay& layer_;
    bool open_ = false;
    std::function<void()> closed_;
    Gtk::Box root_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::EventBox barrier_;
    Gtk::Revealer revealer_;
    Gtk::EventBox panel_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
    BackHandler back_;
    Gtk::Widget* returnFocus_ = nullptr;
    Timer refocus_;
    sigc::connection focusWatch_, returnFocusGone_, hidden_;
};

}  // namespace zuno
