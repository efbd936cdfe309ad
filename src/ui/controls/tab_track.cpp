/*
 * Builds a start-aligned horizontal box, which keeps its natural width.
 */
#include "ui/controls/tab_track.h"

namespace zuno {

TabTrack::TabTrack() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2) {
    get_style_context()->add_class("zuno-tab-track");
    set_halign(Gtk::ALIGN_START);
}

}  // namespace zuno
