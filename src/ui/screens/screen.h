#pragma once

// Screen: the base of every screen the shell shows. A screen is a view of the application model:
// the shell builds it for a route, calls update() after every change of the model, and replaces
// it by a fresh one when its key changes. Main loop only.

#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "state/app_model_state.h"

namespace zuno {

class AppModel;

class Screen : public Gtk::Box {
public:
    // `key` names what the screen shows; `title` is the window title's first part, none for
    // "ZUNO" alone.
    explicit Screen(std::string key, std::optional<std::string> title = std::nullopt);
    ~Screen() override;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const std::string& key() const noexcept { return key_; }
    // The shell hands down the title of its choice before each update(); a screen that knows a
    // better one (a name that arrives later) overrides this.
    virtual std::optional<std::string> title() const { return title_; }

    // The slices of the model's state the screen draws from; the shell calls update() only
    // after a change to one of them (and after a new language, which changes every text).
    virtual SliceMask slices() const { return SliceMask::all(); }

    // Brings the widgets in line with the model. Called once after the screen is built and then
    // after every change of one of its slices while it is shown (`changed` says which; all of
    // them on the first call). Within a slice a screen compares what it drew last and leaves
    // widgets alone whose data did not change.
    virtual void update(const AppModel& model) = 0;
    // The slices behind the update() now running.
    SliceMask changed() const { return changed_; }

    // The window's size or width class changed (read them from the screen context). Runs on
    // a loop turn after the allocation, so a screen may lay out again here.
    virtual void windowResized() {}

    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    // For the shell: runs update() for a change of `changed`.
    void updateFor(const AppModel& model, SliceMask changed) {
        changed_ = changed;
        update(model);
    }

private:
    std::string key_;
    std::optional<std::string> title_;
    SliceMask changed_ = SliceMask::all();
};

}  // namespace zuno
