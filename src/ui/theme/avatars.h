#pragma once

// Profile avatars: one of 16 faces on one of 8 background colours, our own drawings rendered
// from SVG through librsvg at 100 × 100 and cached by "{face}|{colour}". Main loop only.

#include <string>

#include <cairo.h>

namespace zuno {

struct Avatars {
    static constexpr int kFaces = 16;
    static constexpr int kColors = 8;

    // The SVG document of an avatar; face and colour are clamped into range.
    static std::string svg(int face, int color);

    // The 100 × 100 picture from the cache (never null).
    static cairo_surface_t* picture(int face, int color);

    // The cache key of an avatar, after clamping.
    static std::string key(int face, int color);

    // Draws the avatar into a `size` square at (x, y) with rounded corners of `radius`.
    static void paint(cairo_t* cr, int face, int color, double x, double y, double size,
                      double radius);
};

}  // namespace zuno
