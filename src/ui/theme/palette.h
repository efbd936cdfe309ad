#pragma once

// The one palette of the dark theme, as ARGB words. Every colour the interface draws comes from
// here, either directly (Cairo drawing) or through the generated style sheet.

#include <cstdint>

namespace zuno::palette {

inline constexpr std::uint32_t ink = 0xFF0B0D13;
inline constexpr std::uint32_t panel = 0xFF141822;
inline constexpr std::uint32_t raised = 0xFF1C2130;
inline constexpr std::uint32_t line = 0xFF262C3D;
inline constexpr std::uint32_t raisedStrong = 0xFF30374A;
inline constexpr std::uint32_t border = 0xFF3A4256;
inline constexpr std::uint32_t text = 0xFFF4F5F8;
inline constexpr std::uint32_t softText = 0xFFE9EBF1;
inline constexpr std::uint32_t mutedText = 0xFFC9CDD8;
inline constexpr std::uint32_t secondaryText = 0xFFA7ADBD;
inline constexpr std::uint32_t faintText = 0xFF8C93A6;
inline constexpr std::uint32_t disabled = 0xFF4A5163;
inline constexpr std::uint32_t accent = 0xFFFF385C;
inline constexpr std::uint32_t accentStrong = 0xFFD91E45;
inline constexpr std::uint32_t accentLight = 0xFFFF5C7A;
inline constexpr std::uint32_t danger = 0xFFFF6B81;
inline constexpr std::uint32_t dangerLight = 0xFFFF8A9C;
inline constexpr std::uint32_t success = 0xFF3DD68C;
inline constexpr std::uint32_t warning = 0xFFF5B544;
inline constexpr std::uint32_t white = 0xFFFFFFFF;

// `argb` with its alpha replaced by `opacity` (0..1).
constexpr std::uint32_t withOpacity(std::uint32_t argb, double opacity) {
    const double clamped = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    return (static_cast<std::uint32_t>(clamped * 255 + 0.5) << 24) | (argb & 0x00FFFFFF);
}

// The two-colour gradients of the artwork placeholder, chosen by an item's seed.
struct GradientPair {
    std::uint32_t from;
    std::uint32_t to;
};
inline constexpr GradientPair filmArtPairs[7] = {
    {0xFF3A4F7A, 0xFF151B2E}, {0xFF7A3A4A, 0xFF1E1218}, {0xFF2F6B62, 0xFF0F1D1C},
    {0xFF7A5A2F, 0xFF1D160D}, {0xFF5B3F7A, 0xFF17111F}, {0xFF2F5E7A, 0xFF0E1A22},
    {0xFF5E5E66, 0xFF141418},
};

// The pair for `seed`; negative seeds wrap to a non-negative index.
constexpr const GradientPair& filmArtPair(long long seed) {
    return filmArtPairs[((seed % 7) + 7) % 7];
}

// Avatar backgrounds, indexed by the avatar's colour number.
inline constexpr std::uint32_t avatarColors[8] = {
    0xFF5555CC, 0xFF167E83, 0xFFAD4166, 0xFFAF6D29, 0xFF526674, 0xFF2F7A4F, 0xFF7A3FA0, 0xFF2E6FB0,
};

}  // namespace zuno::palette
