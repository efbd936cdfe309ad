/*
 * Builds one option row entirely in the constructor, with the title over an optional caption on
 * the left and a column for the check on the right. The class adds no setter, so showing a
 * different choice means building a new row.
 */
#include "ui/controls/choice_row.h"

#include "ui/theme/theme.h"

namespace zuno {

ChoiceRow::ChoiceRow(const std::string& title, const std::string& caption, bool chosen,
                     bool enabled, std::function<void()> action) {
    get_style_context()->add_class("zuno-row");
    set_hexpand(true);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.get_style_context()->add_class(theme::styleClass(type::titleMedium));
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    if (!caption.empty()) {
        caption_.set_text(caption);
        caption_.set_xalign(0);
        caption_.set_line_wrap(true);
        caption_.get_style_context()->add_class(theme::styleClass(type::caption));
        caption_.get_style_context()->add_class("zuno-secondary-text");
        texts_.pack_start(caption_, Gtk::PACK_SHRINK);
    }
    // The width is reserved even when no check is packed, so the texts get the same room in chosen
    // and unchosen rows.
    checkColumn_.set_size_request(30, -1);
    if (chosen) checkColumn_.pack_start(check_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_end(checkColumn_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    setAccessibleLabel(caption.empty() ? title : title + ", " + caption);
    setSelected(chosen);
    if (enabled) setPrimaryAction(std::move(action));
}

}  // namespace zuno
