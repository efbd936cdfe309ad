#pragma once

// Wordmark: the product name in the wordmark style, hidden from assistive technology.

#include <gtkmm/label.h>

namespace zuno {

class Wordmark : public Gtk::Label {
public:
    Wordmark();
};

}  // namespace zuno
