#pragma once

// The type scale: each named text style with its family, weight, size and spacing. The style
// sheet is generated from this table, so a style changes in one place.

#include <string>
#include <vector>

namespace zuno::type {

enum class Family { manrope, outfit };

struct TextStyle {
    const char* name;  // also the CSS class, prefixed "zuno-"
    Family family;
    int weight;
    double size;           // logical pixels
    double lineHeight;     // multiple of the size
    double letterSpacing;  // logical pixels
};

inline constexpr TextStyle labelSmall{"label-small", Family::manrope, 700, 13, 1.4, 0};
inline constexpr TextStyle caption{"caption", Family::manrope, 600, 13, 1.4, 0};
inline constexpr TextStyle eyebrow{"eyebrow", Family::manrope, 800, 12, 1.35, 1.4};
inline constexpr TextStyle label{"label", Family::manrope, 700, 15, 1.35, 0};
inline constexpr TextStyle bodyMedium{"body-medium", Family::manrope, 500, 15, 1.45, 0};
inline constexpr TextStyle body{"body", Family::manrope, 500, 16, 1.5, 0};
inline constexpr TextStyle bodyLarge{"body-large", Family::manrope, 500, 17, 1.55, 0};
inline constexpr TextStyle titleMedium{"title-medium", Family::manrope, 700, 17, 1.4, 0};
inline constexpr TextStyle titleLarge{"title-large", Family::manrope, 700, 20, 1.35, 0};
inline constexpr TextStyle headlineSmall{"headline-small", Family::outfit, 600, 26, 1.25, 0};
// The large title over artwork and the product name.
inline constexpr TextStyle hero{"hero", Family::outfit, 700, 44, 1.1, -0.5};
inline constexpr TextStyle wordmark{"wordmark", Family::outfit, 800, 40, 1.0, 6};

// Width-dependent styles: the size follows the window width.
TextStyle headline(double windowWidth);  // width / 48 clamped to 26..40
TextStyle display(double windowWidth);   // width / 26 clamped to 32..60

// Every fixed style, in the order the style sheet lists them.
const std::vector<TextStyle>& fixedStyles();

// The CSS font-family list of a family, fallbacks included.
const char* fontFamilyCss(Family family);

}  // namespace zuno::type
