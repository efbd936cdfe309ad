/*
 * Draws a faint full ring with a stronger arc that turns and changes length, both following
 * phase_. The frame callback given phase_ is held only while the widget is mapped, so a hidden
 * spinner asks for no frames.
 */
#include "ui/controls/spinner.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/frame_animation.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/strings/strings.h"

namespace zuno {

Spinner::Spinner(int size) : size_(size) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_ANIMATION);
    get_accessible()->set_name(currentStrings().loading);
}

Spinner::~Spinner() {
    // Once this destructor has run, an unmap can no longer reach the override below, so a callback
    // still registered is removed here.
    if (tick_ != 0) remove_tick_callback(tick_);
}

void Spinner::on_map() {
    Gtk::DrawingArea::on_map();
    if (tick_ == 0) tick_ = animateEachFrame(*this, phase_);
}

void Spinner::on_unmap() {
    if (tick_ != 0) remove_tick_callback(tick_);
    tick_ = 0;
    Gtk::DrawingArea::on_unmap();
}

bool Spinner::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // A size of 36 gives a stroke of about 3.27, while 88 would give 8 and is held at 6.
    const double stroke = std::clamp(size_ / 11.0, 3.0, 6.0);
    const double r = (size_ - stroke) / 2;
    const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
    cairo_t* c = cr->cobj();
    cairo_set_line_width(c, stroke);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    setSourceArgb(c, palette::withOpacity(palette::accent, 0.18));
    cairo_arc(c, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(c);
    const double start = phase_ * 2 * M_PI * 1.1;
    // The arc's length swings between 0.1 and 1 half turn, 18 to 180 degrees, so it neither
    // vanishes nor closes the ring.
    const double sweep = M_PI * (0.55 + 0.45 * std::sin(phase_ * 2.4));
    setSourceArgb(c, palette::accent);
    cairo_arc(c, cx, cy, r, start, start + sweep);
    cairo_stroke(c);
    return true;
}

}  // namespace zuno
