/*
 * Keeps the chosen face and colour and paints them as a square centred in the widget, redrawing
 * when they change.
 */
#include "ui/controls/profile_avatar.h"

#include "ui/theme/avatars.h"

namespace zuno {

ProfileAvatar::ProfileAvatar(int face, int color, int size, double radius)
    : face_(face), color_(color), size_(size), radius_(radius) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
}

void ProfileAvatar::setAvatar(int face, int color) {
    face_ = face;
    color_ = color;
    queue_draw();
}

bool ProfileAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // The avatar keeps size_ even in a larger allocation: 60 pixels within 100 by 80 starts at
    // (20, 10).
    Avatars::paint(cr->cobj(), face_, color_, (w - size_) / 2, (h - size_) / 2, size_, radius_);
    return true;
}

}  // namespace zuno
