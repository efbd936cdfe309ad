#pragma once

// ScreenHarness: a real window on the test's virtual display holding the whole shell (the
// frame with the given screens) or one screen, over an application model the test drives (the
// model harness: real services on a temporary directory, loopback fakes, the one test clock).
// It settles the model and the window together, presses keys and clicks controls, and answers
// what the user sees: texts, the focused control, controls by accessible name, and a picture
// of the window. Main loop only.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "ui/screens/screen.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_frame.h"
#include "ui/screens/screen_registry.h"

namespace zuno {
class AppModel;
class Clock;
class PlaybackEngine;
}  // namespace zuno

namespace zuno::test {

struct ScreenHarnessOptions {
    int width = 1280;
    int height = 800;
    PlaybackEngine* playbackEngine = nullptr;  // the fake or real engine the screens play on
};

class ScreenHarness {
public:
    using Options = ScreenHarnessOptions;
    // What the model's side must provide: the model, its clock, and a run of the loop until the
    // model is idle (false when it did not settle).
    struct Model {
        AppModel& model;
        Clock& clock;
        std::function<bool()> runUntilIdle;
    };

    // The whole shell showing the screens of `registry` (the program's own by default).
    explicit ScreenHarness(Model model, ScreenRegistry registry = installedScreens(), Options options = {});
    // One screen, made by `make` for `choice` and updated whenever a slice it draws from changes.
    ScreenHarness(Model model, ScreenRegistry::Factory make, ScreenChoice choice, Options options = {});
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    Gtk::Window& window() { return window_; }
    ScreenContext& context();
    // The screen on show; the frame when the harness holds the whole shell (null otherwise).
    Screen* screen();
    ScreenFrame* frame() { return frame_.get(); }

    // Lets the model finish its work and the window handle and draw what followed.
    bool settle();
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(5));
    void resize(int width, int height);

    void press(unsigned keyval, unsigned state = 0);
    void click(Gtk::Widget& widget);
    // Clicks the control with that accessible name; false when there is none on screen.
    bool click(const std::string& accessibleName);
    // Focuses the control with that accessible name and presses Enter, as a keyboard or remote
    // user would; false when there is none on screen.
    bool activate(const std::string& accessibleName);
    // Whether the window shows that text, or a text that contains `part`.
    bool shows(const std::string& text);
    bool showsPart(const std::string& part);

    std::vector<std::string> texts();
    Gtk::Widget* focused();
    std::string focusedName();
    Gtk::Widget* find(const std::string& accessibleName);
    bool screenshot(const std::filesystem::path& file);

private:
    void show(Options options);

    Model model_;
    Gtk::Window window_;
    Gtk::Overlay layer_;  // the single screen's layer (the frame is its own)
    std::unique_ptr<ScreenFrame> frame_;
    std::unique_ptr<ScreenContext> context_;
    std::unique_ptr<Screen> screen_;
    unsigned long long listener_ = 0;
};

// The build's folder for the screens' pictures (ui-artefacts beside bin/), made when missing.
std::filesystem::path artefactsDir();

}  // namespace zuno::test
