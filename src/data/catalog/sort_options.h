#pragma once

// The sort vocabulary: how the titles and the categories of a library can be ordered, a
// profile's choice per library, and which value sorts a playlist's library can support. Values
// only; the rules that apply them are SortRules.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/records/catalog_kinds.h"

namespace zuno {

// In the order the sort sheet lists them for movies and series.
enum class TitleSort { provider, added, name, nameDesc, year, rating };

enum class CategorySort { provider, name, nameDesc };

// Stored identifiers: "provider", "added", "name", "name-desc", "year", "rating".
std::string_view storedId(TitleSort sort);
std::string_view storedId(CategorySort sort);

// The title sorts offered for a library, in the order they are listed: live channels
// provider, name, nameDesc, added; movies and series all six in enumeration order.
std::span<const TitleSort> titleSortsOffered(Library library);
inline constexpr std::array<CategorySort, 3> categorySorts{CategorySort::provider, CategorySort::name,
                                                           CategorySort::nameDesc};

struct LibrarySort {
    CategorySort categories = CategorySort::provider;
    TitleSort titles = TitleSort::provider;

    LibrarySort copyWith(std::optional<CategorySort> newCategories = std::nullopt,
                         std::optional<TitleSort> newTitles = std::nullopt) const {
        return {newCategories.value_or(categories), newTitles.value_or(titles)};
    }
    bool operator==(const LibrarySort&) const = default;
};

struct SortPreferences {
    LibrarySort live = {};
    LibrarySort movies = {};
    LibrarySort series = {};

    const LibrarySort& of(Library library) const;
    SortPreferences withLibrary(Library library, LibrarySort sort) const;
    bool operator==(const SortPreferences&) const = default;
};

// Which value sorts a playlist's library can support. refreshed: the catalog was imported since
// the sort fields exist.
struct SortAvailability {
    bool added = false;
    bool year = false;
    bool rating = false;
    bool refreshed = false;

    // The availability used when no playlist is active.
    static SortAvailability none() { return {false, false, false, true}; }
    bool supports(TitleSort sort) const;
    bool operator==(const SortAvailability&) const = default;
};

// The meta key that says the sort fields of a playlist's items are filled.
std::string sortFieldsKey(std::string_view playlistId);

}  // namespace zuno

template <>
struct std::hash<zuno::LibrarySort> {
    std::size_t operator()(const zuno::LibrarySort& sort) const noexcept {
        return static_cast<std::size_t>(sort.categories) * 8 + static_cast<std::size_t>(sort.titles);
    }
};
