#pragma once

// The question of the titles screen: a plain value the application model sets and the browsing
// repository answers.

#include <optional>
#include <string>

#include "data/catalog/sort_options.h"
#include "data/records/catalog.h"

namespace zuno {

struct BrowseRequest {
    std::string playlistId = {};  // empty when no playlist is active
    Library library = Library::LIVE;
    std::optional<std::string> categoryId = {};  // none: every category
    std::string query = {};                      // empty: no text filter
    std::string profileId = {};                  // empty when no profile
    bool favorites = false;
    bool history = false;
    TitleSort sort = TitleSort::provider;  // the titles choice of the library's LibrarySort

    bool operator==(const BrowseRequest&) const = default;
};

}  // namespace zuno
