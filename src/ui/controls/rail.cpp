#include "ui/controls/rail.h"

#include <gtkmm/adjustment.h>

#include "ui/theme/theme.h"

namespace zuno {

Rail::Rail(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_hexpand(true);
    title_.get_style_context()->add_class(theme::kTitleLarge);
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    heading_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(heading_, Gtk::PACK_SHRINK);
    setTitle(title);

    scroller_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    scroller_.set_overlay_scrolling(true);
    scroller_.set_propagate_natural_height(true);
    // GTK scrolls a focused child into view through the focus adjustment of its container.
    tiles_.set_focus_hadjustment(scroller_.get_hadjustment());
    scroller_.add(tiles_);
    pack_start(scroller_, Gtk::PACK_SHRINK);
    show_all_children();
}

void Rail::setTitle(const std::string& title) {
    titleText_ = title;
    title_.set_text(title);
    title_.get_accessible()->set_name(title);
}

void Rail::setEndButton(Gtk::Widget& button) {
    heading_.pack_end(button, Gtk::PACK_SHRINK);
    button.show();
}

void Rail::setInset(int inset) {
    heading_.set_margin_start(inset);
    heading_.set_margin_end(inset);
    tiles_.set_margin_start(inset);
    tiles_.set_margin_end(inset);
}

}  // namespace zuno
