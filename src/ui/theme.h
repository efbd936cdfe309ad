#pragma once

// The one dark theme: palette colours (ARGB) and the CSS that styles the widgets with them.
// Installed once per screen on the main loop before the first screen is built.

#include <cstdint>
#include <string>

#include <gdkmm/screen.h>

namespace zuno::palette {

inline constexpr std::uint32_t ink = 0xFF0B0D13;
inline constexpr std::uint32_t raised = 0xFF1C2130;
inline constexpr std::uint32_t text = 0xFFF4F5F8;
inline constexpr std::uint32_t danger = 0xFFFF6B81;

}  // namespace zuno::palette

namespace zuno::theme {

// Style classes of the theme.
inline constexpr const char* kPage = "zuno-page";
inline constexpr const char* kWordmark = "zuno-wordmark";
inline constexpr const char* kMessageTile = "zuno-message-tile";
inline constexpr const char* kTitleLarge = "zuno-title-large";

// A colour as CSS text: "#rrggbb" when opaque, otherwise "rgba(r, g, b, alpha)".
std::string cssColor(std::uint32_t argb);

// The theme's style sheet.
std::string css();

// Applies the theme to every widget on `screen`; applying it again does nothing.
void installTheme(const Glib::RefPtr<Gdk::Screen>& screen);

}  // namespace zuno::theme
