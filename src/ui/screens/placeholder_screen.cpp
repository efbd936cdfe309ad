/*
 * Fills a whole page with one centred label: the name of the choice's kind, then its title and its
 * message on lines of their own when there are any. The constructor sets the text once and
 * update() changes nothing.
 */
#include "ui/screens/placeholder_screen.h"

#include <string>

#include "ui/theme/theme.h"

namespace zuno {

PlaceholderScreen::PlaceholderScreen(const ScreenChoice& choice) : Screen(choice.identity(), choice.title) {
    get_style_context()->add_class(theme::kPage);
    std::string text(name(choice.kind));
    if (choice.title) text += "\n" + *choice.title;
    if (!choice.message.empty()) text += "\n" + choice.message;
    label_.set_text(text);
    label_.set_justify(Gtk::JUSTIFY_CENTER);
    label_.set_line_wrap(true);
    label_.get_style_context()->add_class(theme::kTitleLarge);
    label_.set_halign(Gtk::ALIGN_CENTER);
    label_.set_valign(Gtk::ALIGN_CENTER);
    label_.set_vexpand(true);
    pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

}  // namespace zuno
