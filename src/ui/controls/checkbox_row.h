#pragma once

// CheckboxRow: a title and a 24-pixel check box that toggles on activation. A Surface.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "ui/controls/surface.h"

namespace zuno {

class CheckboxRow : public Surface {
public:
    CheckboxRow(const std::string& title, bool on, std::function<void(bool)> changed);
    bool on() const { return on_; }

private:
    bool on_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label title_;
    Gtk::DrawingArea box_;
};

}  // namespace zuno
