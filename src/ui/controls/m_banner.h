#pragma once

// MBanner: an inline notice: the tone's icon, a title, an optional body and an optional button
// at the end. Announced as a live region.

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/m_icon.h"
#include "ui/controls/tone.h"

namespace zuno {

class MBanner : public Gtk::Box {
public:
    MBanner(Tone tone, const std::string& title, const std::string& body);
    // An optional button at the end; not owned.
    void setAction(Gtk::Widget& button);

private:
    MIcon icon_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_, body_;
};

}  // namespace zuno
