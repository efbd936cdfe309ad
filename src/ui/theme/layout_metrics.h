#pragma once

// Layout metrics that screens derive from the window size and the user's text scale.

#include <string_view>

namespace zuno {

enum class WidthClass { compact, medium, wide, expanded, widest };

std::string_view name(WidthClass widthClass);

struct M {
    // Horizontal inset of pages: 4 % of the window width, clamped to 16..64.
    static double gutter(double windowWidth);
    // Below 640 logical pixels navigation buttons show icons only.
    static bool compactNavigation(double windowWidth);
};

// The width class of a window: its width normalised to a text scale of 1 (width × 16 / (16 ×
// textScale)), then below 720 compact, 900 medium, 1200 wide, 1280 expanded, else widest.
WidthClass widthClassOf(double windowWidth, double textScale = 1.0);

}  // namespace zuno
