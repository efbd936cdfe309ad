#pragma once

// A label's text drawn in one colour (the tone colours of download states, the warning colour
// of notices), markup-escaped so any text is safe to show. Main loop only.

#include <cstdint>
#include <string>

#include <gtkmm/label.h>

namespace zuno {

void setColoredText(Gtk::Label& label, const std::string& text, std::uint32_t argb);

}  // namespace zuno
