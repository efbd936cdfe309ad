/*
 * Builds a page heading with an optional second line, and swaps the title's style class as the
 * window width changes.
 */
#include "ui/controls/screen_header.h"

#include "ui/theme/theme.h"

namespace zuno {

ScreenHeader::ScreenHeader(const std::string& title, const std::string& subtitle, double windowWidth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    pack_start(title_, Gtk::PACK_SHRINK);
    // An empty subtitle is not packed at all, so the box adds no 4-pixel gap for it.
    if (!subtitle.empty()) {
        subtitle_.set_text(subtitle);
        subtitle_.set_xalign(0);
        subtitle_.set_line_wrap(true);
        subtitle_.get_style_context()->add_class(theme::styleClass(type::bodyMedium));
        subtitle_.get_style_context()->add_class("zuno-secondary-text");
        pack_start(subtitle_, Gtk::PACK_SHRINK);
    }
    setWindowWidth(windowWidth);
}

// The class added last time is remembered and removed first, so headline classes don't pile up
// over repeated calls. It is empty until the constructor's call.
void ScreenHeader::setWindowWidth(double windowWidth) {
    auto style = title_.get_style_context();
    if (!sizeClass_.empty()) style->remove_class(sizeClass_);
    sizeClass_ = theme::headlineClass(windowWidth);
    style->add_class(sizeClass_);
}

}  // namespace zuno
