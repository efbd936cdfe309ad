#include "ui/controls/decision_row.h"

namespace zuno {

DecisionRow::DecisionRow(MButton& first, MButton& second)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), first_(first), second_(second) {
    set_homogeneous(true);
    set_hexpand(true);
    set_halign(Gtk::ALIGN_FILL);
    first_.set_hexpand(true);
    second_.set_hexpand(true);
    first_.set_halign(Gtk::ALIGN_FILL);
    second_.set_halign(Gtk::ALIGN_FILL);
    pack_start(first_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(second_, Gtk::PACK_EXPAND_WIDGET);
}

void DecisionRow::on_size_allocate(Gtk::Allocation& allocation) {
    if (allocation.get_width() > 560) {
        // Never wider than 560: centre the row in what it was given.
        allocation.set_x(allocation.get_x() + (allocation.get_width() - 560) / 2);
        allocation.set_width(560);
    }
    Gtk::Box::on_size_allocate(allocation);
    const auto wanted = allocation.get_width() >= 396 ? Gtk::ORIENTATION_HORIZONTAL
                                                      : Gtk::ORIENTATION_VERTICAL;
    if (wanted != get_orientation() && !relayout_.pending()) {
        // Changing the layout inside an allocation would re-enter it; do it on the next turn.
        relayout_ = Timer::once(0, [this, wanted] { set_orientation(wanted); });
    }
}

}  // namespace zuno
