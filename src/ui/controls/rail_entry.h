#pragma once

// RailEntry: one entry of a vertical list rail (the category list of a browser): an icon or a
// short text badge, then a label of at most two lines. A full-width Surface.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/m_icon.h"
#include "ui/controls/surface.h"

namespace zuno {

class RailEntry : public Surface {
public:
    // `badge` replaces the icon with a short text (such as a count).
    RailEntry(const std::string& label, std::optional<IconName> icon, std::string badge,
              bool selected, std::function<void()> action);
    void setChosen(bool selected);

private:
    void restyle();
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box lead_{Gtk::ORIENTATION_HORIZONTAL};
    std::optional<MIcon> icon_;
    Gtk::Label badge_;
    Gtk::Label label_;
};

}  // namespace zuno
