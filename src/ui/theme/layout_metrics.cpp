/*
 * Derives layout choices from the window width; larger text narrows the effective width that
 * decides the width class.
 */
#include "ui/theme/layout_metrics.h"

#include <algorithm>

namespace zuno {

std::string_view name(WidthClass widthClass) {
    switch (widthClass) {
    case WidthClass::compact: return "compact";
    case WidthClass::medium: return "medium";
    case WidthClass::wide: return "wide";
    case WidthClass::expanded: return "expanded";
    case WidthClass::widest: return "widest";
    }
    return "widest";
}

// Reaches the lower limit at a width of 400 and the upper one at 1600.
double M::gutter(double windowWidth) { return std::clamp(windowWidth * 0.04, 16.0, 64.0); }

bool M::compactNavigation(double windowWidth) { return windowWidth < 640; }

WidthClass widthClassOf(double windowWidth, double textScale) {
    const double scaledBody = 16 * (textScale > 0 ? textScale : 1.0);
    // The two 16s cancel: 1000 pixels at text scale 1.25 count as 1000 × 16 / 20 = 800, so the
    // class drops from wide to medium.
    const double width = windowWidth * 16 / scaledBody;
    if (width < 720) return WidthClass::compact;
    if (width < 900) return WidthClass::medium;
    if (width < 1200) return WidthClass::wide;
    if (width < 1280) return WidthClass::expanded;
    return WidthClass::widest;
}

}  // namespace zuno
