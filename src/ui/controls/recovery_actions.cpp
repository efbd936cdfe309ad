#include "ui/controls/recovery_actions.h"

namespace zuno {

RecoveryActions::RecoveryActions() {
    set_selection_mode(Gtk::SELECTION_NONE);
    set_column_spacing(8);
    set_row_spacing(4);
    set_homogeneous(false);
    set_max_children_per_line(8);
    set_halign(Gtk::ALIGN_START);
}

void RecoveryActions::addButton(Gtk::Widget& button) {
    add(button);
    // The flow box's own child must not take focus: the button inside does.
    if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(button.get_parent())) child->set_can_focus(false);
}

}  // namespace zuno
