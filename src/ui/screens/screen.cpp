/*
 * Stores a screen's key and title and makes it a vertical box that claims all spare room.
 */
#include "ui/screens/screen.h"

#include <utility>

namespace zuno {

Screen::Screen(std::string key, std::optional<std::string> title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), key_(std::move(key)), title_(std::move(title)) {
    set_hexpand(true);
    set_vexpand(true);
}

Screen::~Screen() = default;

}  // namespace zuno
