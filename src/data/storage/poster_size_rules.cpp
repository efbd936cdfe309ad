/*
 * Maps poster sizes to their stored names and back, and works out how many posters fit a row.
 * tryParse compares the text with what encode writes for each size, so the two directions cannot
 * drift apart.
 */
#include "data/storage/poster_size_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuno {

namespace {

// tryParse finds only the sizes listed here, so a new size needs an entry here as well as its
// cases in encode and scale.
constexpr std::array<PosterSize, 4> sizes{PosterSize::smaller, PosterSize::standard, PosterSize::larger,
                                          PosterSize::largest};
constexpr double gap = 20;

}  // namespace

std::string_view PosterSizeRules::encode(PosterSize size) {
    switch (size) {
        case PosterSize::smaller: return "SMALLER";
        case PosterSize::standard: return "DEFAULT";
        case PosterSize::larger: return "LARGER";
        case PosterSize::largest: return "LARGEST";
    }
    return "DEFAULT";
}

std::optional<PosterSize> PosterSizeRules::tryParse(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    for (const PosterSize size : sizes) {
        if (encode(size) == *value) return size;
    }
    return std::nullopt;
}

PosterSize PosterSizeRules::parse(std::string_view text) { return tryParse(text).value_or(PosterSize::standard); }

double PosterSizeRules::scale(PosterSize size) {
    switch (size) {
        case PosterSize::smaller: return 0.8;
        case PosterSize::standard: return 1.0;
        case PosterSize::larger: return 1.3;
        case PosterSize::largest: return 1.6;
    }
    return 1.0;
}

int PosterSizeRules::columns(PosterSize size, double baseWidth, double availableWidth) {
    // A row of n posters has n - 1 gaps, so one gap is added to the width before dividing. With
    // standard posters of base 100 and 460 available, 480 / 120 gives 4 columns.
    const int fit = static_cast<int>(std::floor((availableWidth + gap) / (baseWidth * scale(size) + gap)));
    const int minimum = size == PosterSize::smaller || size == PosterSize::standard ? 2 : 1;
    return std::max(fit, minimum);
}

}  // namespace zuno
