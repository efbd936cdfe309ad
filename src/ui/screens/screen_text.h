#pragma once

// Labels of the first screens in one of the theme's text styles and text colours, so every
// screen sets wrapping, alignment and the heading role the same way; and the two small widget
// chores the screens share. Main loop only.

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "data/records/catalog_kinds.h"
#include "ui/theme/type_scale.h"

namespace zuno {

struct TextOptions {
    const char* colour = nullptr;  // "zuno-secondary-text", "zuno-muted-text", "zuno-faint-text"
    bool wrap = true;
    bool centred = false;
    bool heading = false;  // read as a heading by assistive technology
    int maxWidthChars = -1;
    int lines = 0;  // with wrap off: 1 ellipsizes at the end; with wrap: at most this many lines
};

// A managed label (owned by the container it is added to).
Gtk::Label& screenText(const std::string& text, const type::TextStyle& style, TextOptions options = {});
// The same styling for a label the screen owns itself.
void styleText(Gtk::Label& label, const type::TextStyle& style, TextOptions options = {});

// A library's name in the interface language ("Live TV", "Movies", "Series").
std::string libraryName(Library library);

// Style rules of one widget alone ("background-color: ...; border-radius: ..."), for the few
// colours and shapes the theme has no class for.
void setStyle(Gtk::Widget& widget, const std::string& css);

// Empties a box that a screen fills again.
void removeChildren(Gtk::Box& box);

// Adds `widget` to a wrap of chips or buttons; the wrap's own child takes no focus, so the focus
// (and its highlight) goes straight to the widget.
void addToWrap(Gtk::FlowBox& box, Gtk::Widget& widget);

// Scrolls `scroll` (whose content is `content`) so that `widget` sits in the middle of the view,
// as far as the content allows; false when `widget` is not inside `content`.
bool centreInScroll(Gtk::ScrolledWindow& scroll, Gtk::Widget& content, Gtk::Widget& widget);

}  // namespace zuno
