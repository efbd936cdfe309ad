/*
 * Turns a text style and a set of options into GTK label settings, and holds a few widget helpers.
 * Labels made by screenText pass through styleText as well, so a managed label and one owned by a
 * screen end up styled alike.
 */
#include "ui/screens/screen_text.h"

#include <algorithm>

#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>

#include "ui/strings/strings.h"
#include "ui/theme/theme.h"

namespace zuno {

Gtk::Label& screenText(const std::string& text, const type::TextStyle& style, TextOptions options) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    styleText(*label, style, options);
    return *label;
}

void styleText(Gtk::Label& text, const type::TextStyle& style, TextOptions options) {
    Gtk::Label* label = &text;
    label->get_style_context()->add_class(theme::styleClass(style));
    if (options.colour != nullptr) label->get_style_context()->add_class(options.colour);
    label->set_line_wrap(options.wrap);
    if (options.wrap) label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (options.lines == 1 && !options.wrap) label->set_ellipsize(Pango::ELLIPSIZE_END);
    // GTK applies a line limit only to a label that both wraps and ellipsizes, so these two calls
    // belong together.
    if (options.lines > 1 && options.wrap) {
        label->set_lines(options.lines);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    if (options.maxWidthChars > 0) label->set_max_width_chars(options.maxWidthChars);
    if (options.centred) {
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_halign(Gtk::ALIGN_CENTER);
    } else {
        // xalign places the text inside the label; halign keeps the label itself at the start of
        // its space.
        label->set_xalign(0);
        label->set_halign(Gtk::ALIGN_START);
    }
    if (options.heading) {
        if (auto accessible = label->get_accessible()) accessible->set_role(Atk::ROLE_HEADING);
    }
}

std::string libraryName(Library library) {
    const auto& names = currentStrings().libraryNames;
    const auto found = names.find(name(library));
    // Without an entry in the current strings, the library's plain name is shown.
    return found != names.end() ? found->second : std::string(name(library));
}

void setStyle(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    // The selector matches any node, but a provider added to one widget's style context does not
    // reach its children.
    provider->load_from_data("* { " + css + " }");
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void addToWrap(Gtk::FlowBox& box, Gtk::Widget& widget) {
    box.add(widget);
    // The flow box wraps an added widget in a FlowBoxChild, so the parent is known only after add.
    if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(widget.get_parent())) child->set_can_focus(false);
}

bool centreInScroll(Gtk::ScrolledWindow& scroll, Gtk::Widget& content, Gtk::Widget& widget) {
    int x = 0;
    int y = 0;
    if (!widget.translate_coordinates(content, 0, 0, x, y)) return false;
    auto adjustment = scroll.get_vadjustment();
    // With y 900, height 200 and a page of 600 this gives 700; if the content is 1200 high, the
    // clamp below stops at 600.
    const double middle = y + widget.get_allocated_height() / 2.0 - adjustment->get_page_size() / 2.0;
    adjustment->set_value(std::clamp(middle, adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
    return true;
}

void removeChildren(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

}  // namespace zuno
