#pragma once

// StateMessage: a centred empty, error or warning state: a tile with the tone's icon, a title,
// an optional body and a wrap of action buttons. Announced as a live region.

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "ui/controls/m_icon.h"
#include "ui/controls/tone.h"

namespace zuno {

class StateMessage : public Gtk::Box {
public:
    StateMessage(Tone tone, const std::string& title, const std::string& body);
    // Buttons in a wrap 12 pixels apart; not owned.
    void addAction(Gtk::Widget& button);

private:
    Gtk::Box tile_{Gtk::ORIENTATION_HORIZONTAL};
    MIcon icon_;
    Gtk::Label title_, body_;
    Gtk::FlowBox actions_;
};

}  // namespace zuno
