#pragma once

// confirm: the modal yes/no dialog (title, message, cancel and confirm buttons; destructive by
// default). Escape, the Back key and closing the window answer no. Main loop only.

#include <functional>
#include <string>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "base/task.h"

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

// The leave check's question: "Discard what you typed?" with discard and keep-editing; runs
// `discard` when the user discards and `keep` (if any) otherwise.
void confirmDiscard(Gtk::Window& parent, std::function<void()> discard, std::function<void()> keep = {});

// The same, awaited.
Task<bool> confirmAsync(Gtk::Window& parent, ConfirmOptions options);

}  // namespace zuno
