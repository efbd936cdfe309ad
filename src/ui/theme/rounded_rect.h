#pragma once

// Cairo drawing shared by the controls that paint themselves.

#include <cstdint>

#include <cairo.h>

namespace zuno {

// Adds a rectangle with corner radius `r` (clamped to half the shorter side) to the path.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Sets an ARGB colour as the source.
void setSourceArgb(cairo_t* cr, std::uint32_t argb);

}  // namespace zuno
