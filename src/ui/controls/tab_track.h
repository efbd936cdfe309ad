#pragma once

// TabTrack: the panel-coloured rounded holder of a row of MTabs, as wide as its tabs.

#include <gtkmm/box.h>

namespace zuno {

class TabTrack : public Gtk::Box {
public:
    TabTrack();
};

}  // namespace zuno
