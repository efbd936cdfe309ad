#pragma once

// PageScroll: the vertically scrolling page of long forms and settings: horizontal inset =
// gutter, vertical inset = 2.4 % of the height clamped to 12..32, content centred and at most
// `maxWidth` wide. Mouse drags scroll too.

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/scrolledwindow.h>

#include "base/event_loop.h"

namespace zuno {

class PageScroll : public Gtk::ScrolledWindow {
public:
    PageScroll(Gtk::Widget& content, int maxWidth);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
    int maxWidth_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    double dragStart_ = 0;
    Timer relayout_;
};

}  // namespace zuno
