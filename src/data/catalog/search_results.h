#pragma once

// What a catalog search of one playlist found, as the search screen shows it: plain values.

#include <optional>
#include <string>
#include <vector>

#include "data/catalog/search_text.h"
#include "data/records/catalog.h"

namespace zuno {

// One movie or series found; no reason for a title match.
struct SearchHit {
    CatalogItem item = {};
    std::optional<SearchReason> reason = {};

    bool operator==(const SearchHit&) const = default;
};

struct SearchResults {
    std::string query = {};  // as typed
    std::vector<Category> categories = {};
    std::vector<SearchHit> movies = {};
    std::vector<SearchHit> series = {};
    std::vector<CatalogItem> channels = {};

    bool operator==(const SearchResults&) const = default;
};

}  // namespace zuno
