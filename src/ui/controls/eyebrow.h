#pragma once

// Eyebrow: a small upper-case label in a given colour, optionally after an 8-pixel dot.

#include <cstdint>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

namespace zuno {

class Eyebrow : public Gtk::Box {
public:
    Eyebrow(const std::string& text, std::uint32_t color, bool dot);

private:
    Gtk::DrawingArea dot_;
    Gtk::Label label_;
};

}  // namespace zuno
