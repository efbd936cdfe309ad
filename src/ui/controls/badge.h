#pragma once

// Badge: a small rounded tag (label-small text on the line colour).

#include <string>

#include <gtkmm/label.h>

namespace zuno {

class Badge : public Gtk::Label {
public:
    explicit Badge(const std::string& text);
};

}  // namespace zuno
