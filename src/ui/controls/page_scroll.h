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
    // The column asks for no more width than the page allows, whatever its content would like:
    // a minimum width alone leaves a wide form (long lines that could wrap) free to take the
    // whole window.
    class Column : public Gtk::Box {
    public:
        Column() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}
        int cap = 0;  // 0: not yet laid out

    protected:
        void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    };

    Column column_;
    int maxWidth_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    double dragStart_ = 0;
    Timer relayout_;
};

}  // namespace zuno
