#pragma once

// Looking into a shown screen as assistive technology and a user would: controls by accessible
// name, the texts on show, the focused control, and a picture of the window. Main loop only.

#include <filesystem>
#include <string>
#include <vector>

#include <gtkmm/entry.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace zuno::test {

std::string accessibleName(Gtk::Widget& widget);
// The first mapped widget under `root` whose accessible name is `name` (or starts with it when
// `prefix`), or none.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name, bool prefix = false);
// The mapped text entry whose accessible name is `name` (a field's label), or none.
Gtk::Entry* findEntry(Gtk::Widget& root, const std::string& name);
// Every mapped widget with an accessible role of `role` under `root`.
std::vector<Gtk::Widget*> findRole(Gtk::Widget& root, AtkRole role);
// The texts of the mapped labels under `root`, in widget order.
std::vector<std::string> shownTexts(Gtk::Widget& root);
bool showsText(Gtk::Widget& root, const std::string& text);
// The accessible name of the window's focus widget ("" without one).
std::string focusedName(Gtk::Window& window);
// The window as the X server shows it, as a PNG.
bool writeScreenshot(Gtk::Window& window, const std::filesystem::path& file);

}  // namespace zuno::test
