/*
 * Draws one icon centred in its allocation, in a fixed colour or in the text colour of the style
 * context. The setters and the style and direction handlers only request a redraw; on_draw works
 * out colour, position and mirroring afresh.
 */
#include "ui/controls/m_icon.h"

namespace zuno {

MIcon::MIcon(IconName icon, int size, std::optional<std::uint32_t> color)
    : icon_(icon), size_(size), color_(color) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    // Decorative: the control around it carries the accessible name.
    get_accessible()->set_role(Atk::ROLE_ICON);
}

void MIcon::setIcon(IconName icon) {
    if (icon == icon_) return;
    icon_ = icon;
    queue_draw();
}

void MIcon::setColor(std::optional<std::uint32_t> color) {
    color_ = color;
    queue_draw();
}

void MIcon::setOverlay(std::string overlay) {
    overlay_ = std::move(overlay);
    queue_draw();
}

bool MIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    std::uint32_t argb;
    if (color_) {
        argb = *color_;
    } else {
        // Looked up on each draw, so the tint follows the widget's current state.
        const Gdk::RGBA rgba = get_style_context()->get_color(get_state_flags());
        // Packs the 0 to 1 channels as ARGB bytes, rounding to nearest: 0.5 becomes 128.
        argb = (static_cast<std::uint32_t>(rgba.get_alpha() * 255 + 0.5) << 24) |
               (static_cast<std::uint32_t>(rgba.get_red() * 255 + 0.5) << 16) |
               (static_cast<std::uint32_t>(rgba.get_green() * 255 + 0.5) << 8) |
               static_cast<std::uint32_t>(rgba.get_blue() * 255 + 0.5);
    }
    // A 20 pixel icon in a 30 pixel wide allocation starts at x = 5.
    const double x = (get_allocated_width() - size_) / 2.0;
    const double y = (get_allocated_height() - size_) / 2.0;
    Icons::paint(cr->cobj(), icon_, x, y, size_, argb, get_direction() == Gtk::TEXT_DIR_RTL,
                 overlay_);
    return true;
}

void MIcon::on_style_updated() {
    Gtk::DrawingArea::on_style_updated();
    queue_draw();
}

void MIcon::on_direction_changed(Gtk::TextDirection previous) {
    Gtk::DrawingArea::on_direction_changed(previous);
    queue_draw();
}

}  // namespace zuno
