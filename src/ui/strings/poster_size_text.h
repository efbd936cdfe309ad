#pragma once

// The poster size as the interface shows it: the text scale of tile captions at each size, and
// the key of its name in the string tables (the tables name them "smaller", "standard",
// "larger", "largest"; the stored form says "DEFAULT" for the standard size).

#include <string_view>

#include "data/storage/poster_size_rules.h"

namespace zuno {

// 0.9, 1.0, 1.2, 1.4.
constexpr double posterCaptionScale(PosterSize size) {
    switch (size) {
        case PosterSize::smaller: return 0.9;
        case PosterSize::standard: return 1.0;
        case PosterSize::larger: return 1.2;
        case PosterSize::largest: return 1.4;
    }
    return 1.0;
}

constexpr std::string_view posterSizeStringKey(PosterSize size) {
    switch (size) {
        case PosterSize::smaller: return "smaller";
        case PosterSize::standard: return "standard";
        case PosterSize::larger: return "larger";
        case PosterSize::largest: return "largest";
    }
    return "standard";
}

}  // namespace zuno
