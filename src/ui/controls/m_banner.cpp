/*
 * Lays out a notice as an icon, a growing column of wrapped texts and, once setAction is called, a
 * button at the far end.
 */
#include "ui/controls/m_banner.h"

#include "ui/controls/live_region.h"
#include "ui/theme/theme.h"

namespace zuno {

MBanner::MBanner(Tone tone, const std::string& title, const std::string& body)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14), icon_(toneIcon(tone), 24, toneColor(tone)) {
    get_style_context()->add_class("zuno-banner");
    // Keeps the icon level with the top of the texts when they wrap over several lines.
    icon_.set_valign(Gtk::ALIGN_START);
    pack_start(icon_, Gtk::PACK_SHRINK);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.get_style_context()->add_class(theme::styleClass(type::label));
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    if (!body.empty()) {
        body_.set_text(body);
        body_.set_xalign(0);
        body_.set_line_wrap(true);
        body_.get_style_context()->add_class(theme::styleClass(type::bodyMedium));
        body_.get_style_context()->add_class("zuno-secondary-text");
        texts_.pack_start(body_, Gtk::PACK_SHRINK);
    }
    texts_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    announceAsLiveRegion(*this);
    // The row carries both texts as one name: "Offline" and "Try again" give "Offline. Try again",
    // while an empty body leaves the title alone.
    get_accessible()->set_name(body.empty() ? title : title + ". " + body);
}

void MBanner::setAction(Gtk::Widget& button) {
    button.set_valign(Gtk::ALIGN_CENTER);
    pack_end(button, Gtk::PACK_SHRINK);
}

}  // namespace zuno
