#pragma once

// ScreenHeader: a page title in the headline style for the window's width (a heading for
// assistive technology) with an optional subtitle 4 pixels below.

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace zuno {

class ScreenHeader : public Gtk::Box {
public:
    ScreenHeader(const std::string& title, const std::string& subtitle, double windowWidth);
    void setWindowWidth(double windowWidth);

private:
    Gtk::Label title_, subtitle_;
    std::string sizeClass_;
};

}  // namespace zuno
