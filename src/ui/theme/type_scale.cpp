/*
 * Supplies the text styles and font lists that the style sheet is built from, and computes the two
 * styles whose size follows the window width.
 */
#include "ui/theme/type_scale.h"

#include <algorithm>

namespace zuno::type {

TextStyle headline(double windowWidth) {
    // A 1440 px window gives 30; below 1248 px the size stays at 26, above 1920 px at 40.
    return {"headline", Family::outfit, 600, std::clamp(windowWidth / 48, 26.0, 40.0), 1.2, 0};
}

TextStyle display(double windowWidth) {
    return {"display", Family::outfit, 600, std::clamp(windowWidth / 26, 32.0, 60.0), 1.1, -0.5};
}

const std::vector<TextStyle>& fixedStyles() {
    static const std::vector<TextStyle> styles{labelSmall, caption,     eyebrow,    label,
                                               bodyMedium, body,        bodyLarge,  titleMedium,
                                               titleLarge, headlineSmall, hero,     wordmark};
    return styles;
}

const char* fontFamilyCss(Family family) {
    switch (family) {
    case Family::outfit:
        return "Outfit, \"Noto Kufi Arabic\", Manrope, \"Noto Sans Arabic\"";
    case Family::manrope:
        break;
    }
    return "Manrope, \"Noto Sans Arabic\"";
}

}  // namespace zuno::type
