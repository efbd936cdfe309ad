/*
 * Paints a gradient pill four times as wide as it is high, with its text centred.
 */
#include "ui/controls/tmdb_logo.h"

#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

TmdbLogo::TmdbLogo(int height) : height_(height) {
    set_size_request(height * 4, height);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_IMAGE);
    get_accessible()->set_name("TMDB");
}

bool TmdbLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Sizes come from height_, not the allocation, so extra room does not stretch the logo; the
    // translate below centres it vertically.
    const double h = height_;
    const double w = h * 4;
    cr->translate(0, (get_allocated_height() - h) / 2);
    cairo_t* c = cr->cobj();
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0x90 / 255.0, 0xCE / 255.0, 0xA1 / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0x01 / 255.0, 0xB4 / 255.0, 0xE4 / 255.0);
    roundedRect(c, 0, 0, w, h, h / 2);
    cairo_set_source(c, gradient);
    cairo_fill(c);
    cairo_pattern_destroy(gradient);
    auto layout = create_pango_layout("TMDB");
    Pango::FontDescription font("Manrope Heavy");
    // An absolute size is in Pango units and does not depend on the font resolution: a height of
    // 16 gives text of 9.92 pixels.
    font.set_absolute_size(h * 0.62 * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setSourceArgb(c, palette::ink);
    cr->move_to((w - tw) / 2, (h - th) / 2);
    layout->show_in_cairo_context(cr);
    return true;
}

}  // namespace zuno
