/*
 * Strokes a full circle and over it an arc that starts at twelve o'clock and grows clockwise with
 * the clamped value.
 */
#include "ui/controls/progress_ring.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

ProgressRing::ProgressRing(int size) {
    set_size_request(size, size);
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
}

void ProgressRing::setValue(double value) {
    value_ = std::clamp(value, 0.0, 1.0);
    queue_draw();
}

bool ProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // Half the line width comes off the radius so the stroke stays inside the allocation: 22
    // pixels give 9.75.
    const double r = std::min(w, h) / 2 - 1.25;
    cairo_t* c = cr->cobj();
    cairo_set_line_width(c, 2.5);
    setSourceArgb(c, palette::line);
    cairo_arc(c, w / 2, h / 2, r, 0, 2 * M_PI);
    cairo_stroke(c);
    // Zero skips the arc, because round caps could leave a dot even at no length.
    if (value_ > 0) {
        setSourceArgb(c, palette::accent);
        cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
        cairo_arc(c, w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + value_ * 2 * M_PI);
        cairo_stroke(c);
    }
    return true;
}

}  // namespace zuno
