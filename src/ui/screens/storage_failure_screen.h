#pragma once

// The only screen when storage cannot be opened: a centred error message without actions.
// There is no retry; the user restarts the program.

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

namespace zuno {

class StorageFailureScreen : public Gtk::Box {
public:
    StorageFailureScreen();

private:
    Gtk::Box message_;
    Gtk::Box tile_;
    Gtk::DrawingArea icon_;
    Gtk::Label title_;
};

}  // namespace zuno
