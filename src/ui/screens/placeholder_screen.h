#pragma once

// PlaceholderScreen: what the shell shows for a screen that has not been built yet: the
// screen's name and title, centred, so the route can be reached and left.

#include <gtkmm/label.h>

#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class PlaceholderScreen : public Screen {
public:
    explicit PlaceholderScreen(const ScreenChoice& choice);
    void update(const AppModel&) override {}

private:
    Gtk::Label label_;
};

}  // namespace zuno
