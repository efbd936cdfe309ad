/*
 * Builds a full-width row whose title and hand-drawn box share one boolean, on_. Activation runs a
 * single closure that flips on_, passes it to the selected state, queues a redraw of the box and
 * then reports the new value; the draw handler only reads on_.
 */
#include "ui/controls/checkbox_row.h"

#include "ui/theme/icons.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {

CheckboxRow::CheckboxRow(const std::string& title, bool on, std::function<void(bool)> changed)
    : on_(on) {
    get_style_context()->add_class("zuno-row");
    set_hexpand(true);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.get_style_context()->add_class(theme::styleClass(type::titleMedium));
    box_.set_size_request(24, 24);
    box_.set_valign(Gtk::ALIGN_CENTER);
    box_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cairo_t* c = cr->cobj();
        if (on_) {
            roundedRect(c, 0, 0, 24, 24, 7);
            setSourceArgb(c, palette::accent);
            cairo_fill(c);
            Icons::paint(c, IconName::check, 3, 3, 18, palette::white, false);
        } else {
            // The 2-pixel stroke straddles its path, so the 1-pixel inset puts its outer edge at 0
            // and 24, level with the filled box and not cut off.
            roundedRect(c, 1, 1, 22, 22, 6);
            setSourceArgb(c, palette::border);
            cairo_set_line_width(c, 2);
            cairo_stroke(c);
        }
        return true;
    });
    row_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_end(box_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    setAccessibleLabel(title);
    setSelected(on);
    setPrimaryAction([this, changed = std::move(changed)] {
        on_ = !on_;
        setSelected(on_);
        box_.queue_draw();
        if (changed) changed(on_);
    });
}

}  // namespace zuno
