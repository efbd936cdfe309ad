#pragma once

// StateMessage: a centred empty, error or warning state: a tile with an icon (the tone's, or any
// other in the tone's colour), a title, an optional body and a wrap of action buttons. Its
// texts, tone and icon can change in place, so a screen updates it instead of rebuilding it.
// Announced as a live region.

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
    // Another icon than the tone's (a search glass, a cloud), in the tone's colour.
    StateMessage(Tone tone, IconName icon, const std::string& title, const std::string& body);

    void setTone(Tone tone);
    void setIcon(IconName icon);
    void setTitle(const std::string& title);
    void setBody(const std::string& body);
    const std::string& title() const { return titleText_; }
    const std::string& body() const { return bodyText_; }
    IconName icon() const { return icon_.icon(); }
    // Buttons in a wrap 12 pixels apart; not owned.
    void addAction(Gtk::Widget& button);

private:
    void announce();

    Tone tone_;
    std::string titleText_, bodyText_;
    Gtk::Box tile_{Gtk::ORIENTATION_HORIZONTAL};
    MIcon icon_;
    Gtk::Label title_, body_;
    Gtk::FlowBox actions_;
};

}  // namespace zuno
