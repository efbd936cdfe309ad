#pragma once

// The screens that frame the program: the disclaimer (shown instead of everything else until it
// is accepted once on this computer), the start-up screen (progress while profiles and playlists
// are first read, with Retry when that takes long), the about screen, and the shell's own pages:
// the start-up error, the unavailable page and the loading spinner. Main loop only.

#include <memory>
#include <optional>

#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class MButton;
class ScreenContext;

class DisclaimerScreen : public Screen {
public:
    DisclaimerScreen(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {}; }
    void update(const AppModel&) override {}
};

class AboutScreen : public Screen {
public:
    AboutScreen(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {}; }
    void update(const AppModel&) override {}
};

class StartupScreen : public Screen {
public:
    StartupScreen(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {}; }
    void update(const AppModel&) override {}

private:
    // Once a second: the elapsed time from 3 s, the slow-start text and Retry from 20 s.
    void tick();

    ScreenContext& context_;
    Gtk::Label* elapsed_ = nullptr;
    Gtk::Widget* slow_ = nullptr;
    Timer ticker_;
};

// The start-up error, the unavailable page and the loading spinner.
class ShellPage : public Screen {
public:
    ShellPage(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {}; }
    void update(const AppModel&) override {}
};

}  // namespace zuno
