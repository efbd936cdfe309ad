/*
 * Builds the tab as a dot and a label in one row, and changes its visible text and accessible name
 * together. The constructor ends in setChosen, which passes the state to the Surface and shows or
 * hides the dot.
 */
#include "ui/controls/m_tab.h"

#include <cmath>

#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

MTab::MTab(const std::string& label, bool selected, std::function<void()> action) {
    get_style_context()->add_class("zuno-tab");
    dot_.set_size_request(7, 7);
    dot_.set_valign(Gtk::ALIGN_CENTER);
    dot_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->arc(3.5, 3.5, 3.5, 0, 2 * M_PI);
        setSourceArgb(cr->cobj(), palette::accent);
        cr->fill();
        return true;
    });
    label_.set_text(label);
    row_.pack_start(dot_, Gtk::PACK_SHRINK);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    // Set after row_.show_all(), so that a later show_all from an owner cannot reveal the dot of
    // an unselected tab.
    dot_.set_no_show_all(true);
    setAccessibleLabel(label);
    setPrimaryAction(std::move(action));
    setChosen(selected);
}

void MTab::setLabel(const std::string& label) {
    if (label_.get_text() == label) return;
    label_.set_text(label);
    setAccessibleLabel(label);
}

void MTab::setChosen(bool selected) {
    setSelected(selected);
    dot_.set_visible(selected);
}

}  // namespace zuno
