#pragma once

// How the downloads and sync screens style their own labels: a text style of the theme with
// wrapping and start alignment (optionally in the secondary text colour), and a text drawn in
// one colour (the tone colours of download states, the warning colour of notices), escaped so
// any text is safe to show. Main loop only.

#include <cstdint>
#include <string>

#include <gtkmm/label.h>

#include "ui/theme/type_scale.h"

namespace zuno {

// Start-aligned in `style`; wrapped (at most `maxWidthChars` wide, so the column decides the
// width) unless `maxWidthChars` is 0.
void styleLabel(Gtk::Label& label, const type::TextStyle& style, bool secondary = false, int maxWidthChars = 36);

void setColoredText(Gtk::Label& label, const std::string& text, std::uint32_t argb);

}  // namespace zuno
