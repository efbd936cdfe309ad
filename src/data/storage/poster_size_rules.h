#pragma once

// Poster sizes: the per-profile (and device-wide) choice of how large catalog posters are, its
// stored names and the grid arithmetic that follows from it. Pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace zuno {

enum class PosterSize { smaller, standard, larger, largest };

class PosterSizeRules {
public:
    // "SMALLER", "DEFAULT", "LARGER", "LARGEST".
    static std::string_view encode(PosterSize size);
    // The size stored as `text`; `standard` when none is.
    static PosterSize parse(std::string_view text);
    static std::optional<PosterSize> tryParse(std::optional<std::string_view> value);
    // 0.8, 1.0, 1.3, 1.6.
    static double scale(PosterSize size);
    // Poster columns that fit `availableWidth` with 20-pixel gaps, at least 2 for the two
    // smaller sizes and at least 1 for the larger ones.
    static int columns(PosterSize size, double baseWidth, double availableWidth);
};

}  // namespace zuno
