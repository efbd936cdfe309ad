#pragma once

// MChip: a toggle chip; when selected a check icon leads its label and it takes the accent
// border and fill. A Surface.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/m_icon.h"
#include "ui/controls/surface.h"

namespace zuno {

class MChip : public Surface {
public:
    MChip(const std::string& label, bool selected, std::function<void()> action);
    void setChosen(bool selected);

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    MIcon check_{IconName::check, 16, 0xFFFF5C7A};
    Gtk::Label label_;
};

}  // namespace zuno
