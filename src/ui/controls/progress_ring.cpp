/*
 * Draws a track circle and over it either an arc for the known fraction or a turning quarter arc.
 * setValue, on_map and on_unmap keep the frame callback in step with value_ and visibility; tick_
 * holds its id, with 0 meaning none runs.
 */
#include "ui/controls/progress_ring.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/frame_animation.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

ProgressRing::ProgressRing(int size) {
    set_size_request(size, size);
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
}

ProgressRing::~ProgressRing() {
    if (tick_ != 0) remove_tick_callback(tick_);
}

void ProgressRing::setValue(std::optional<double> value) {
    if (value) value = std::clamp(*value, 0.0, 1.0);
    // Compared after clamping, so 1.2 following 1.0 changes nothing.
    if (value == value_) return;
    value_ = value;
    // Without a value the ring says only that something is under way.
    get_accessible()->set_name(value_ ? std::string() : currentStrings().loading);
    updateAnimation();
    queue_draw();
}

void ProgressRing::on_map() {
    // The base call comes first, because updateAnimation() reads get_mapped().
    Gtk::DrawingArea::on_map();
    updateAnimation();
}

void ProgressRing::on_unmap() {
    // Stopped directly, since the ring still counts as mapped until the base call below.
    if (tick_ != 0) remove_tick_callback(tick_);
    tick_ = 0;
    Gtk::DrawingArea::on_unmap();
}

// Frames are drawn only while the ring turns on screen.
void ProgressRing::updateAnimation() {
    const bool turn = !value_ && get_mapped();
    if (turn && tick_ == 0) tick_ = animateEachFrame(*this, phase_);
    if (!turn && tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
}

bool ProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // Half the stroke is taken off so it stays inside: size 22 gives 11 - 1.25 = 9.75.
    const double r = std::min(w, h) / 2 - 1.25;
    cairo_t* c = cr->cobj();
    cairo_set_line_width(c, 2.5);
    setSourceArgb(c, palette::line);
    cairo_arc(c, w / 2, h / 2, r, 0, 2 * M_PI);
    cairo_stroke(c);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    setSourceArgb(c, palette::accent);
    if (!value_) {
        const double start = phase_ * 2 * M_PI;
        cairo_arc(c, w / 2, h / 2, r, start, start + M_PI / 2);
        cairo_stroke(c);
    } else if (*value_ > 0) {
        // Starts at twelve o'clock and runs clockwise: 0.25 ends at angle 0, three o'clock. Zero
        // is skipped, as round caps would leave a dot.
        cairo_arc(c, w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + *value_ * 2 * M_PI);
        cairo_stroke(c);
    }
    return true;
}

}  // namespace zuno
