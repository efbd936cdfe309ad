#pragma once

// ChoiceRow: one option of a single choice in settings and sheets: title, optional caption and
// a check when chosen; a disabled row has no action. A Surface.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/m_icon.h"
#include "ui/controls/surface.h"

namespace zuno {

class ChoiceRow : public Surface {
public:
    ChoiceRow(const std::string& title, const std::string& caption, bool chosen, bool enabled,
              std::function<void()> action);

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_, caption_;
    Gtk::Box checkColumn_{Gtk::ORIENTATION_HORIZONTAL};
    MIcon check_{IconName::check, 20, 0xFFFF5C7A};
};

}  // namespace zuno
