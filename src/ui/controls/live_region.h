#pragma once

// Marks a widget whose content changes while it is shown (a notice, a state message) so that
// assistive technology reads each change as it happens.

#include <gtkmm/widget.h>

namespace zuno {

inline void announceAsLiveRegion(Gtk::Widget& widget) {
    if (auto accessible = widget.get_accessible()) accessible->set_role(Atk::ROLE_NOTIFICATION);
}

}  // namespace zuno
