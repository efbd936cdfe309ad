/*
 * Builds a styled label that keeps its own size inside a larger parent.
 */
#include "ui/controls/badge.h"

namespace zuno {

Badge::Badge(const std::string& text) : Gtk::Label(text) {
    get_style_context()->add_class("zuno-badge");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
}

}  // namespace zuno
