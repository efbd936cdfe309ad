#pragma once

// The style classes of the playing surfaces (the video view's subtitle line, the playback
// screen's layers, the live preview's panel), in one style sheet built from the palette and
// the type scale. Main loop only.

#include <gtkmm/widget.h>

namespace zuno {

namespace playbackStyle {
inline constexpr const char* subtitle = "zuno-video-subtitle";
inline constexpr const char* player = "zuno-player";
inline constexpr const char* bar = "zuno-player-bar";
inline constexpr const char* sheet = "zuno-player-sheet";
inline constexpr const char* dim = "zuno-player-dim";
inline constexpr const char* card = "zuno-player-card";
inline constexpr const char* pill = "zuno-player-pill";
inline constexpr const char* live = "zuno-player-live";
inline constexpr const char* offline = "zuno-player-offline";
inline constexpr const char* time = "zuno-player-time";
inline constexpr const char* preview = "zuno-preview";
}  // namespace playbackStyle

// Gives `widget` the playing surfaces' style sheet and the class `styleClass`.
void addPlaybackStyle(Gtk::Widget& widget, const char* styleClass);

}  // namespace zuno
