#pragma once

// Page furniture shared by inner screens: NavBar (back button, the screen's own elements and
// actions, NavLinks), WithUndo (the floating undo bar), PageScroll (the scrolling page of forms
// and settings) and the leave guards that ask before typed input is thrown away. Main loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "base/event_loop.h"
#include "ui/controls/buttons.h"
#include "ui/controls/feedback.h"

namespace zuno {

// Unsaved-input flags of the guards on screen; the application model holds one.
class LeaveGuards {
public:
    void set(const void* guard, bool unsaved) { flags_[guard] = unsaved; }
    void remove(const void* guard) { flags_.erase(guard); }
    bool anyUnsaved() const;

    // Runs `move` at once without unsaved input; otherwise asks first (discard or keep editing)
    // and runs it only when the user discards.
    void leave(Gtk::Window& window, std::function<void()> move) const;

private:
    std::map<const void*, bool> flags_;
};

// A guard whose flag says whether a watched text differs from the text it first had.
class ChangeGuard {
public:
    ChangeGuard(LeaveGuards& guards, std::string initial);
    ~ChangeGuard();
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;
    void update(const std::string& current);

private:
    LeaveGuards& guards_;
    std::string initial_;
};

struct ProfileChip {
    std::string name;
    int face = 0;
    int color = 0;
};

class NavBar : public Gtk::Box {
public:
    struct Options {
        std::function<void()> onBack{};
        bool overArtwork = false;
        double windowWidth = 1280;
        std::optional<ProfileChip> profile{};  // NavLinks only inside a profile
        bool atHome = false;                   // Home is then selected and inert
        std::function<void()> goHome{};
        std::function<void()> goProfiles{};
    };
    explicit NavBar(Options options);

    // The screen's own elements (filling the row) and trailing actions; not owned.
    void addLeading(Gtk::Widget& widget);
    void addTrailing(Gtk::Widget& widget);
    MButton& backButton() { return *back_; }
    void setWindowWidth(double windowWidth);

private:
    Options options_;
    std::unique_ptr<MButton> back_;
    Gtk::Box leading_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box links_{Gtk::ORIENTATION_HORIZONTAL, 10};
    std::unique_ptr<MButton> home_;
    std::unique_ptr<Surface> chip_;
};

// Wraps a page; while an undo is pending a bar floats 16 pixels above its bottom.
class WithUndo : public Gtk::Overlay {
public:
    explicit WithUndo(Gtk::Widget& content);
    // Shows the bar with `text` and an Undo button running `undo`; an empty text hides it.
    void setPending(const std::string& text, std::function<void()> undo);
    bool showing() const { return bar_.get_visible(); }

private:
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label text_;
    MButton undoButton_;
    std::function<void()> undo_;
};

// A vertically scrolling page: horizontal inset = gutter, vertical inset = 2.4 % of the height
// clamped to 12..32, content centred and at most `maxWidth` wide. Mouse drags scroll too.
class PageScroll : public Gtk::ScrolledWindow {
public:
    PageScroll(Gtk::Widget& content, int maxWidth);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
    int maxWidth_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    double dragStart_ = 0;
    Timer relayout_;
};

}  // namespace zuno
