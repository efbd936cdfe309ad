/*
 * Builds a page holding one label; the label takes all the spare height and is centred within it,
 * so it sits mid-page.
 */
#include "ui/screens/root_view.h"

#include "ui/theme.h"

namespace zuno {

RootView::RootView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), wordmark_("ZUNO") {
    get_style_context()->add_class(theme::kPage);
    wordmark_.get_style_context()->add_class(theme::kWordmark);
    wordmark_.set_halign(Gtk::ALIGN_CENTER);
    wordmark_.set_valign(Gtk::ALIGN_CENTER);
    wordmark_.set_vexpand(true);
    pack_start(wordmark_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

}  // namespace zuno
