/*
 * Lays a bar over a page and lets setPending drive it: the visible text, the accessible name and
 * the undo action change together, and an empty title hides the bar.
 */
#include "ui/controls/with_undo.h"

#include "ui/controls/live_region.h"
#include "ui/strings/format.h"
#include "ui/strings/strings.h"
#include "ui/theme/theme.h"

namespace zuno {

WithUndo::WithUndo(Gtk::Widget& content)
    : undoButton_(currentStrings().undo, [this] {
          // Runs a copy, because the action may call setPending and replace undo_ while it is
          // still executing.
          auto undo = undo_;
          if (undo) undo();
      },
                  MButton::Options{ButtonKind::ghost, {}, ButtonSize::small}) {
    add(content);
    bar_.get_style_context()->add_class("zuno-undo-bar");
    bar_.set_halign(Gtk::ALIGN_CENTER);
    bar_.set_valign(Gtk::ALIGN_END);
    bar_.set_margin_bottom(16);
    bar_.set_size_request(std::min(576, 420), 52);
    text_.set_xalign(0);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    text_.set_max_width_chars(48);
    text_.get_style_context()->add_class(theme::styleClass(type::label));
    bar_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    bar_.pack_end(undoButton_, Gtk::PACK_SHRINK);
    bar_.get_accessible()->set_role(Atk::ROLE_NOTIFICATION);
    add_overlay(bar_);
    bar_.show_all();
    // Comes after show_all has made the children visible; a later show_all on the page then passes
    // the bar by, and setPending toggles just bar_.
    bar_.set_no_show_all(true);
    bar_.hide();
}

void WithUndo::setPending(const std::string& rowTitle, std::function<void()> undo) {
    undo_ = std::move(undo);
    const std::string text = rowTitle.empty() ? std::string() : currentStrings().removedFrom(format::isolate(rowTitle));
    text_.set_text(text);
    bar_.get_accessible()->set_name(text);
    bar_.set_visible(!text.empty());
}

}  // namespace zuno
