#pragma once

// confirm (the modal yes/no dialog) and MoreActions (one button, or a "More" button that opens a
// menu of further actions). Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include "base/task.h"
#include "ui/controls/buttons.h"

namespace zuno {

struct ConfirmOptions {
    std::string title;
    std::string message;
    std::string confirmLabel;
    std::string cancelLabel;
    bool destructive = true;
    // Shown above the title (such as an avatar); not owned.
    Gtk::Widget* leading = nullptr;
};

// Shows the dialog over `parent` and calls `done` once: true for confirm; false for cancel,
// Escape or closing. Returns the dialog window (owned by the call; destroyed when answered).
Gtk::Window* confirm(Gtk::Window& parent, ConfirmOptions options, std::function<void(bool)> done);

// The same, awaited.
Task<bool> confirmAsync(Gtk::Window& parent, ConfirmOptions options);

struct MoreAction {
    std::string key;
    std::string label;
    std::optional<IconName> icon;
    std::function<void()> action;
    bool enabled = true;
    std::optional<ButtonKind> kind;
};

class MoreActions : public Gtk::Box {
public:
    MoreActions(std::vector<MoreAction> actions, const std::string& label, bool compact,
                ButtonKind kind, bool large);
    ~MoreActions() override;

    // Opens the menu (two or more actions); for tests and the Menu key of the owning screen.
    void openMenu();
    bool menuOpen() const;
    // The menu's rows (empty until first opened).
    std::vector<Surface*> menuRows() const;
    MButton* button() { return button_.get(); }

private:
    std::vector<MoreAction> actions_;
    std::unique_ptr<MButton> button_;
    std::unique_ptr<Gtk::Popover> menu_;
    std::vector<std::unique_ptr<Surface>> rows_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
};

}  // namespace zuno
