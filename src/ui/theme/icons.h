#pragma once

// The line icons of the interface: our own drawings on a 24 × 24 grid, turned into SVG and
// rendered through librsvg. Rendered pictures are cached by name, overlay text and pixel size,
// drawn white and tinted at paint time. Main loop only.

#include <cstdint>
#include <string>
#include <string_view>

#include <cairo.h>

namespace zuno {

enum class IconName {
    alert, aspect, audio, calendar, check, chevronLeft, chevronRight, clock, close, cloud,
    download, exitFullscreen, external, eye, eyeOff, film, fullscreen, grid, history, home, info,
    list, live, lock, menu, more, moveTop, mute, next, pause, pauseLine, pencil, play, plus,
    previous, refresh, restart, resume, search, seekBack, seekForward, settings, sort, speed,
    star, starFilled, subtitles, trash, tv, volume, volumeLow, warning,
};

inline constexpr int kIconCount = static_cast<int>(IconName::warning) + 1;

std::string_view name(IconName icon);

struct Icons {
    // The SVG document of an icon (white on transparent, 24 × 24 view box). `overlay` is a
    // short text drawn in the middle, such as the seconds of a seek step.
    static std::string svg(IconName icon, std::string_view overlay = {});

    // The icon rendered at `sizePx` device pixels as an A8-usable ARGB surface (white), from the
    // cache. Never null: a drawing that fails to render gives an empty surface.
    static cairo_surface_t* picture(IconName icon, int sizePx, std::string_view overlay = {});

    // Draws the icon at (x, y) with side `size` in `argb`. Chevrons are mirrored when
    // `rightToLeft`.
    static void paint(cairo_t* cr, IconName icon, double x, double y, double size,
                      std::uint32_t argb, bool rightToLeft, std::string_view overlay = {});

    // Icons that point along the reading direction and so flip in right-to-left languages.
    static bool mirrors(IconName icon);

    // Number of pictures in the cache (for tests and benchmarks).
    static std::size_t cachedCount();
};

}  // namespace zuno
