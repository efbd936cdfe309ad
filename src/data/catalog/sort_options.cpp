/*
 * Maps the sort enumerations to their stored texts and answers which sorts a library offers and
 * which ones its data supports. The preference lookups pick one of three per-library settings, and
 * a change yields a new value instead of altering the old one. Nothing here sorts rows or touches
 * storage.
 */
#include "data/catalog/sort_options.h"

namespace zuno {

namespace {

constexpr std::array<TitleSort, 4> liveSorts{TitleSort::provider, TitleSort::name, TitleSort::nameDesc,
                                             TitleSort::added};
constexpr std::array<TitleSort, 6> videoSorts{TitleSort::provider, TitleSort::added, TitleSort::name,
                                              TitleSort::nameDesc, TitleSort::year, TitleSort::rating};

}  // namespace

// SortRules::parse compares saved text with these ids, so changing one makes choices saved under
// it fall back to provider.
std::string_view storedId(TitleSort sort) {
    switch (sort) {
        case TitleSort::provider: return "provider";
        case TitleSort::added: return "added";
        case TitleSort::name: return "name";
        case TitleSort::nameDesc: return "name-desc";
        case TitleSort::year: return "year";
        case TitleSort::rating: return "rating";
    }
    return "provider";
}

std::string_view storedId(CategorySort sort) {
    switch (sort) {
        case CategorySort::provider: return "provider";
        case CategorySort::name: return "name";
        case CategorySort::nameDesc: return "name-desc";
    }
    return "provider";
}

// The span views a constant array of static lifetime, so callers may keep it.
std::span<const TitleSort> titleSortsOffered(Library library) {
    if (library == Library::LIVE) return liveSorts;
    return videoSorts;
}

// Returns a reference into this object, so it must not outlive the preferences.
const LibrarySort& SortPreferences::of(Library library) const {
    switch (library) {
        case Library::LIVE: return live;
        case Library::MOVIES: return movies;
        case Library::SERIES: return series;
    }
    return live;
}

SortPreferences SortPreferences::withLibrary(Library library, LibrarySort sort) const {
    SortPreferences copy = *this;
    switch (library) {
        case Library::LIVE: copy.live = sort; break;
        case Library::MOVIES: copy.movies = sort; break;
        case Library::SERIES: copy.series = sort; break;
    }
    return copy;
}

// Provider and name orders need no optional item values, so they hold even when all flags are
// false.
bool SortAvailability::supports(TitleSort sort) const {
    switch (sort) {
        case TitleSort::provider:
        case TitleSort::name:
        case TitleSort::nameDesc: return true;
        case TitleSort::added: return added;
        case TitleSort::year: return year;
        case TitleSort::rating: return rating;
    }
    return false;
}

std::string sortFieldsKey(std::string_view playlistId) { return "sort-fields-v1:" + std::string(playlistId); }

}  // namespace zuno
