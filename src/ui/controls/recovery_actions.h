#pragma once

// RecoveryActions: the row of recovery buttons under an error (retry, back and the like),
// wrapping onto further lines.

#include <gtkmm/flowbox.h>

namespace zuno {

class RecoveryActions : public Gtk::FlowBox {
public:
    RecoveryActions();
    void addButton(Gtk::Widget& button);
};

}  // namespace zuno
