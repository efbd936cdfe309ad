#pragma once

// A repeated animation driven by a widget's frame clock, for the indeterminate spinner and bar.

#include <gdkmm/frameclock.h>
#include <gtkmm/widget.h>

namespace zuno {

// Advances `phase` by the seconds elapsed between frames and redraws `widget` on every frame
// until the returned tick callback is removed. `widget` and `phase` must outlive the callback.
inline guint animateEachFrame(Gtk::Widget& widget, double& phase) {
    return widget.add_tick_callback([&widget, &phase, last = gint64(0)](
                                        const Glib::RefPtr<Gdk::FrameClock>& clock) mutable {
        const gint64 now = clock->get_frame_time();
        if (last != 0) phase += static_cast<double>(now - last) / 1e6;
        last = now;
        widget.queue_draw();
        return true;
    });
}

}  // namespace zuno
