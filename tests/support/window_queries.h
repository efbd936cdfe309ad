#pragma once

// Reading a real window in tests as a user and assistive technology see it: the texts on
// screen, the focused control, a control's accessible name, role and sensitivity, controls
// found by their accessible name, and a picture of the window as the X server shows it (GL
// content included). Main loop only.

#include <filesystem>
#include <string>
#include <vector>

#include <atk/atk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace zuno::test {

// The texts of the labels under `root` that are drawn: visible, mapped, with a size and at least
// partly inside their window; in tree order.
std::vector<std::string> visibleTexts(Gtk::Widget& root);
// The window's focus widget, or null.
Gtk::Widget* focusedWidget(Gtk::Window& window);

// What assistive technology reads for the control: its accessible name (for a label, its text).
std::string accessibleName(Gtk::Widget& widget);
AtkRole accessibleRole(Gtk::Widget& widget);
// Whether the user can act on it: sensitive with every ancestor, and not marked disabled for
// assistive technology.
bool sensitive(Gtk::Widget& widget);

// The first control under `root` (in tree order) whose accessible name is `name`, drawn or not.
Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name);
// Every control under `root` that has an accessible role of `role`.
std::vector<Gtk::Widget*> findByRole(Gtk::Widget& root, AtkRole role);

// Reads the window's pixels back from the X server (so OpenGL areas are in the picture) and
// writes them as PNG; false when the window is not on screen or the file cannot be written.
bool screenshot(Gtk::Window& window, const std::filesystem::path& file);

}  // namespace zuno::test
