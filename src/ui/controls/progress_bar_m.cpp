/*
 * Paints a pill-shaped track and over it a coloured fill: a share of the width for a known value,
 * a sliding segment for none. The segment's place follows phase_, which is handed to a frame
 * callback added on map and removed on unmap.
 */
#include "ui/controls/progress_bar_m.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/frame_animation.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

ProgressBarM::ProgressBarM(std::optional<double> value, int height, std::uint32_t color,
                           std::uint32_t track)
    : color_(color), track_(track) {
    set_size_request(-1, height);
    set_hexpand(true);
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
    setValue(value);
}

void ProgressBarM::setValue(std::optional<double> value) {
    if (value) value = std::clamp(*value, 0.0, 1.0);
    value_ = value;
    queue_draw();
}

void ProgressBarM::on_map() {
    Gtk::DrawingArea::on_map();
    // A bar with a value needs no frames, and the zero check keeps a second callback from being
    // added.
    if (tick_ == 0 && !value_) tick_ = animateEachFrame(*this, phase_);
}

void ProgressBarM::on_unmap() {
    if (tick_ != 0) remove_tick_callback(tick_);
    tick_ = 0;
    Gtk::DrawingArea::on_unmap();
}

bool ProgressBarM::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    cairo_t* c = cr->cobj();
    roundedRect(c, 0, 0, w, h, h / 2);
    setSourceArgb(c, track_);
    cairo_fill(c);
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    double from = 0, length = 0;
    if (value_) {
        length = w * *value_;
        from = rtl ? w - length : 0;
    } else {
        // One pass takes 1.4 units of phase_. At w = 100 the segment is 30 wide and runs from -30
        // to 100, so it enters and leaves out of sight; at phase_ 0.7, t is 0.5 and from is 35.
        const double t = std::fmod(phase_ / 1.4, 1.0);
        length = w * 0.3;
        from = -length + t * (w + length);
        if (rtl) from = w - from - length;
    }
    if (length > 0) {
        // The clip holds very short fills and the half-hidden segment inside the track's round
        // ends.
        cairo_save(c);
        roundedRect(c, 0, 0, w, h, h / 2);
        cairo_clip(c);
        roundedRect(c, from, 0, length, h, h / 2);
        setSourceArgb(c, color_);
        cairo_fill(c);
        cairo_restore(c);
    }
    return true;
}

}  // namespace zuno
