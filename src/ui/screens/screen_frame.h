#pragma once

// ScreenFrame: the frame of the shell. It maps the model's state to exactly one screen (built
// through the registry, a fresh one whenever the choice's identity or the interface language
// changes, updated in place when one of the slices it draws from changed, left alone otherwise),
// keeps the window title in step with that screen, wires
// the window's back keys to the model's back (none at the root), follows the window's focus,
// size and full-screen state, and leaves full screen when playback ends. An overlay, so that
// the shell's banner can float above the screen. Main loop only.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/overlay.h>

#include "base/event_loop.h"
#include "ui/input/back_navigation.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell_notice.h"

namespace zuno {

class ScreenFrame : public Gtk::Overlay {
public:
    // The model and the window in `parts` must outlive the frame.
    ScreenFrame(ScreenContext::Parts parts, ScreenRegistry registry);
    ~ScreenFrame() override;
    ScreenFrame(const ScreenFrame&) = delete;
    ScreenFrame& operator=(const ScreenFrame&) = delete;

    ScreenContext& context() noexcept { return context_; }
    // The screen on show (never null once built) and the choice it was built for.
    Screen* screen() const noexcept { return screen_.get(); }
    const ScreenChoice& choice() const noexcept { return choice_; }
    // How many screens the frame has built since it was made.
    int screensBuilt() const noexcept { return built_; }

    // Brings the frame in line with the model now after a change of `changed`, without waiting
    // for the model's listener.
    void refresh(SliceMask changed = SliceMask::all());

private:
    void show(ScreenChoice choice, SliceMask changed);
    void syncWindowTitle();
    void askBeforeLeaving();
    void onAllocated(Gtk::Allocation& allocation);
    bool onWindowState(GdkEventWindowState* event);

    ScreenContext context_;
    ScreenRegistry registry_;
    std::unique_ptr<Screen> screen_;
    ScreenChoice choice_;
    std::string language_;
    std::optional<std::string> titleSent_;
    int built_ = 0;
    bool asking_ = false;  // the discard question of a waiting leave is open
    unsigned long long listener_ = 0;
    BackDispatcher back_;
    ShellNotice notice_;
    Timer resized_;
    sigc::connection windowState_, focus_, allocated_;
};

}  // namespace zuno
