/*
 * Applies theme classes and inline colour markup to labels that the caller owns.
 */
#include "ui/controls/label_style.h"

#include <cstdio>

#include <glibmm/markup.h>

#include "ui/theme/theme.h"

namespace zuno {

void styleLabel(Gtk::Label& label, const type::TextStyle& style, bool secondary, int maxWidthChars) {
    label.set_xalign(0);
    if (maxWidthChars > 0) {
        label.set_line_wrap(true);
        label.set_max_width_chars(maxWidthChars);
    }
    label.get_style_context()->add_class(theme::styleClass(style));
    if (secondary) label.get_style_context()->add_class("zuno-secondary-text");
}

void setColoredText(Gtk::Label& label, const std::string& text, std::uint32_t argb) {
    // Room for "#", six hex digits and the terminating zero. The mask drops the alpha byte, which
    // keeps the number at six digits: 0xFF12AB34 becomes "#12AB34".
    char color[8];
    std::snprintf(color, sizeof color, "#%06X", argb & 0xFFFFFFu);
    label.set_markup(std::string("<span foreground=\"") + color + "\">" + Glib::Markup::escape_text(text).raw() +
                     "</span>");
}

}  // namespace zuno
