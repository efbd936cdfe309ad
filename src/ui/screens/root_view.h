#pragma once

// The root view of the running program: for now a themed page with the wordmark, until the
// shell that maps the application's route to its screens takes its place.

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace zuno {

class RootView : public Gtk::Box {
public:
    RootView();

private:
    Gtk::Label wordmark_;
};

}  // namespace zuno
