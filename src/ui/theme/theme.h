#pragma once

// The one dark theme: the style sheet generated from the palette and the type scale, and the
// style classes that controls and screens put on their widgets. Installed on the main loop
// before the first screen is built; installing again with another text scale replaces it.

#include <cstdint>
#include <string>

#include <gdkmm/screen.h>

#include "ui/theme/palette.h"
#include "ui/theme/type_scale.h"

namespace zuno::theme {

// Style classes of the theme. Text styles use "zuno-" + TextStyle::name.
inline constexpr const char* kPage = "zuno-page";
inline constexpr const char* kWordmark = "zuno-wordmark";
inline constexpr const char* kMessageTile = "zuno-message-tile";
inline constexpr const char* kTitleLarge = "zuno-title-large";
inline constexpr const char* kSurface = "zuno-surface";
// On a surface while it is focused, keyboard navigation is on and the highlight is allowed.
inline constexpr const char* kKeyFocus = "zuno-key-focus";
// On every toplevel while keyboard navigation is on (longer transitions).
inline constexpr const char* kKeyMode = "zuno-key-mode";

// A colour as CSS text: "#rrggbb" when opaque, otherwise "rgba(r, g, b, alpha)".
std::string cssColor(std::uint32_t argb);

// The CSS class of a text style.
std::string styleClass(const type::TextStyle& style);

// The class that gives a label a palette colour as its text colour (the sheet has one for each
// colour of the palette; any other colour is left to the label's place in the style tree).
std::string foregroundClass(std::uint32_t argb);
// The class of a surface's corner radius, in whole pixels from 0 to 48.
std::string radiusClass(double radius);
// The class of the page headline at a window width (its size follows the width).
std::string headlineClass(double windowWidth);

// The theme's style sheet with every font size multiplied by `textScale`.
std::string css(double textScale = 1.0);

// Applies the theme to every widget on `screen` and loads the program's own fonts. A second
// call with the same scale does nothing; with another scale it replaces the sheet.
void installTheme(const Glib::RefPtr<Gdk::Screen>& screen, double textScale = 1.0);

// The text scale of the installed theme (1 before installation).
double textScale();

}  // namespace zuno::theme
