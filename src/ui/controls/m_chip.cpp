/*
 * Builds a chip whose check icon and selected state are switched together by setChosen, which the
 * constructor also uses for the initial state.
 */
#include "ui/controls/m_chip.h"

namespace zuno {

MChip::MChip(const std::string& label, bool selected, std::function<void()> action) {
    get_style_context()->add_class("zuno-chip");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    label_.set_text(label);
    row_.pack_start(check_, Gtk::PACK_SHRINK);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    // Stops a later show_all on a parent from revealing the check of an unselected chip.
    check_.set_no_show_all(true);
    setAccessibleLabel(label);
    setPrimaryAction(std::move(action));
    setChosen(selected);
}

void MChip::setChosen(bool selected) {
    setSelected(selected);
    check_.set_visible(selected);
}

}  // namespace zuno
