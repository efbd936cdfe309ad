#pragma once

// ScreenContext: what the shell hands every screen besides the model's state: the model for its
// actions, the window, the playback engine, the clock, the artwork service, the leave check,
// the full-screen switch, and the window's size and width class. The shell owns it and keeps the size and full-screen
// flag current; screens hold a reference for as long as they live. Main loop only.

#include <functional>

#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "ui/theme/layout_metrics.h"

namespace zuno {

class AppModel;
class ArtworkService;
class Clock;
class PlaybackEngine;

class ScreenContext {
public:
    // Runs `move` at once, or only after the user agreed to throw unsaved input away.
    using LeaveCheck = std::function<void(std::function<void()> move)>;
    // Asks the window to enter (true) or leave full screen.
    using FullscreenSwitch = std::function<void(bool on)>;

    struct Parts {
        AppModel& model;
        Gtk::Window& window;
        PlaybackEngine* playbackEngine = nullptr;  // none only in tests that play nothing
        Clock& clock;
        LeaveCheck leaveCheck{};            // none: the model's leave guards, asked with confirm
        FullscreenSwitch fullscreenSwitch{};  // none: the window's own full-screen request
        // The layer above the screen where sheets and floating bars go (the shell's frame).
        Gtk::Overlay* layer = nullptr;
        // Where tiles and pages get their pictures; none: placeholders only.
        ArtworkService* artwork = nullptr;
    };

    explicit ScreenContext(Parts parts);
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    AppModel& model() const noexcept { return model_; }
    Gtk::Window& window() const noexcept { return window_; }
    PlaybackEngine* playbackEngine() const noexcept { return engine_; }
    Clock& clock() const noexcept { return clock_; }
    // Where pictures come from (give it to every MediaArt and ArtTile); may be none in tests.
    ArtworkService* artwork() const noexcept { return artwork_; }
    // The layer above the screen for side sheets and floating bars; the shell always has one.
    Gtk::Overlay& layer() const { return *layer_; }
    void setLayer(Gtk::Overlay& layer) { layer_ = &layer; }

    // The leave check every move away from unsaved input goes through (Home, the profile chip,
    // back): runs `move` now when nothing is unsaved, otherwise after "Discard" in the dialog.
    void leave(std::function<void()> move) const;

    bool fullscreen() const noexcept { return fullscreen_; }
    void setFullscreen(bool on);

    // The window's size in logical pixels and its width class at the theme's text scale.
    int windowWidth() const noexcept { return width_; }
    int windowHeight() const noexcept { return height_; }
    WidthClass widthClass() const;

    // For the shell: the window's state as it last saw it. True when the size changed.
    bool noteWindowSize(int width, int height);
    void noteFullscreen(bool on) { fullscreen_ = on; }

private:
    AppModel& model_;
    Gtk::Window& window_;
    PlaybackEngine* engine_;
    Clock& clock_;
    LeaveCheck leaveCheck_;
    FullscreenSwitch fullscreenSwitch_;
    Gtk::Overlay* layer_;
    ArtworkService* artwork_;
    bool fullscreen_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace zuno
