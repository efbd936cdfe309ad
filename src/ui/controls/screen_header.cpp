/*
 * Stacks a wrapping title and, if there is one, a subtitle, and restyles only the title when the
 * window width changes. The title has a CSS provider of its own that setWindowWidth reloads, so
 * the provider must be created before the first call.
 */
#include "ui/controls/screen_header.h"

#include <cstdio>

#include "ui/theme/theme.h"

namespace zuno {

ScreenHeader::ScreenHeader(const std::string& title, const std::string& subtitle, double windowWidth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    pack_start(title_, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) {
        subtitle_.set_text(subtitle);
        subtitle_.set_xalign(0);
        subtitle_.set_line_wrap(true);
        subtitle_.get_style_context()->add_class(theme::styleClass(type::bodyMedium));
        subtitle_.get_style_context()->add_class("zuno-secondary-text");
        pack_start(subtitle_, Gtk::PACK_SHRINK);
    }
    size_ = Gtk::CssProvider::create();
    // One step above application priority, so this font rule wins over application-level rules for
    // the same properties.
    title_.get_style_context()->add_provider(size_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    setWindowWidth(windowWidth);
}

void ScreenHeader::setWindowWidth(double windowWidth) {
    const auto style = type::headline(windowWidth);
    char rule[256];
    std::snprintf(rule, sizeof rule, "* { font-family: %s; font-weight: %d; font-size: %.1fpx; }",
                  type::fontFamilyCss(style.family), style.weight, style.size * theme::textScale());
    // Loading replaces the provider's previous rule, so repeated width changes do not pile up
    // styles.
    size_->load_from_data(rule);
}

}  // namespace zuno
