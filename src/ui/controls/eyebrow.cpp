/*
 * Lays out an optional drawn dot and an upper-cased label in one row, both in the same colour.
 */
#include "ui/controls/eyebrow.h"

#include <cmath>

#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {

Eyebrow::Eyebrow(const std::string& text, std::uint32_t color, bool dot)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    if (dot) {
        dot_.set_size_request(8, 8);
        dot_.set_valign(Gtk::ALIGN_CENTER);
        // The colour is captured by value because drawing happens long after the constructor has
        // returned. Radius 4 around (4, 4) exactly fills the 8 by 8 area.
        dot_.signal_draw().connect([color](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->arc(4, 4, 4, 0, 2 * M_PI);
            setSourceArgb(cr->cobj(), color);
            cr->fill();
            return true;
        });
        pack_start(dot_, Gtk::PACK_SHRINK);
    }
    label_.set_text(Glib::ustring(text).uppercase());
    label_.get_style_context()->add_class(theme::styleClass(type::eyebrow));
    label_.get_style_context()->add_class(theme::foregroundClass(color));
    pack_start(label_, Gtk::PACK_SHRINK);
}

}  // namespace zuno
