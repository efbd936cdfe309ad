/*
 * Wraps escaped text in Pango markup; the mask drops the top byte, so 0xFF12AB34 gives "#12AB34",
 * which fills color with its terminator.
 */
#include "ui/controls/tone_text.h"

#include <cstdio>

#include <glibmm/markup.h>

namespace zuno {

void setColoredText(Gtk::Label& label, const std::string& text, std::uint32_t argb) {
    char color[8];
    std::snprintf(color, sizeof color, "#%06X", argb & 0xFFFFFFu);
    label.set_markup(std::string("<span foreground=\"") + color + "\">" + Glib::Markup::escape_text(text).raw() +
                     "</span>");
}

}  // namespace zuno
