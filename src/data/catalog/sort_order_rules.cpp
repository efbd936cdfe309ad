// The ordering half of SortRules: title and category orders, the effective sort and the stored
// form of sort preferences. The sort-key derivations live in sort_rules.cpp.

#include <algorithm>
#include <numeric>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "data/catalog/sort_rules.h"

namespace zuno {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// test.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The UTF-16 code units of the lower-case text; ASCII without the Unicode tables.
std::u16string lowerUnits(std::string_view text) {
    // Only ASCII guarantees that one byte becomes one UTF-16 unit, which the loop below relies on
    // when it sizes the result from the byte count.
    if (!isAscii(text)) return text::toUtf16(text::toLower(text));
    std::u16string units(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        units[i] = static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return units;
}

// A name with its comparison key, computed once per sort rather than once per comparison.
struct NameKey {
    // The views in `original` do not own their text, so the names must stay alive and unmoved
    // while the key is in use.
    std::u16string lower;
    std::string_view original;
};

// Case is ignored first; the original spelling decides only between names with equal lower-case
// forms. "alien" and "Alien" therefore sort next to each other, yet compare as 0 only when the
// spelling matches too.
int compareKeys(const NameKey& a, const NameKey& b) {
    const int lower = a.lower.compare(b.lower);
    if (lower != 0) return lower < 0 ? -1 : 1;
    return text::compareUtf16(a.original, b.original);
}

// Categories whose id ends in this are kept out of the name order and placed last.
const std::string_view uncategorizedSuffix = ":category:uncategorized";

// Orders larger values first and absent ones last: the years 2001, none, 2019 come out as 2019,
// 2001, none. Two absent values are equal, which leaves the decision to the caller's tie-break.
template <typename Value>
int compareValues(const std::optional<Value>& a, const std::optional<Value>& b) {
    if (!a) return b ? 1 : 0;
    if (!b) return -1;
    if (*a == *b) return 0;
    return *a > *b ? -1 : 1;  // larger first
}

// Shared by encode and parse, so both must agree on these keys for saved preferences to be found
// again.
const char* libraryKey(Library library) {
    switch (library) {
        case Library::LIVE: return "live";
        case Library::MOVIES: return "movies";
        case Library::SERIES: return "series";
    }
    return "live";
}

}  // namespace

// Both keys are temporaries that live until the comparison has returned. Callers that sort many
// names build the keys once instead.
int SortRules::compareNames(std::string_view a, std::string_view b) {
    return compareKeys(NameKey{lowerUnits(a), a}, NameKey{lowerUnits(b), b});
}

namespace {

// The positions 0 … count-1 in the order of `sort`, the position being the tie-break;
// `rowAt(i)` is the row at position i.
template <typename RowAt>
std::vector<std::uint32_t> sortedPositions(std::size_t count, RowAt rowAt, TitleSort sort) {
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    if (sort == TitleSort::provider) return order;
    if (sort == TitleSort::name || sort == TitleSort::nameDesc) {
        std::vector<NameKey> keys;
        keys.reserve(count);
        for (std::size_t i = 0; i < count; ++i) keys.push_back(NameKey{lowerUnits(rowAt(i).title), rowAt(i).title});
        // Descending order swaps the operands rather than reversing the result, so rows with
        // identical titles still keep their row order.
        const bool descending = sort == TitleSort::nameDesc;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = descending ? compareKeys(keys[b], keys[a]) : compareKeys(keys[a], keys[b]);
            // std::sort is not stable; comparing positions on a tie makes the result deterministic
            // and keeps equal rows in their incoming order.
            return c != 0 ? c < 0 : a < b;
        });
    } else {
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const ItemRow& x = rowAt(a);
            const ItemRow& y = rowAt(b);
            int c = 0;
            if (sort == TitleSort::added) c = compareValues(x.added, y.added);
            if (sort == TitleSort::year) c = compareValues(x.year, y.year);
            if (sort == TitleSort::rating) c = compareValues(x.rating, y.rating);
            return c != 0 ? c < 0 : a < b;
        });
    }
    return order;
}

}  // namespace

// Reorders only the pointers; the rows themselves are neither copied nor changed.
void SortRules::titles(std::vector<const ItemRow*>& rows, TitleSort sort) {
    if (sort == TitleSort::provider) return;
    // The explicit reference return type is needed: without it the lambda would return a copy of
    // the row on each call, and the name keys would view the titles of temporaries.
    const std::vector<std::uint32_t> order =
        sortedPositions(rows.size(), [&rows](std::size_t i) -> const ItemRow& { return *rows[i]; }, sort);
    std::vector<const ItemRow*> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t position : order) sorted.push_back(rows[position]);
    // The replacement waits until the end because the positions in `order` refer to the old
    // arrangement.
    rows = std::move(sorted);
}

// Returns row indexes instead of rows: for titles B, C, A sorted by name the result is 2, 0, 1.
std::vector<std::uint32_t> SortRules::titleOrder(const std::vector<ItemRow>& rows, TitleSort sort) {
    return sortedPositions(rows.size(), [&rows](std::size_t i) -> const ItemRow& { return rows[i]; }, sort);
}

// Sorts pointers first and copies each row once into its final place, which leaves the input
// untouched.
std::vector<ItemRow> SortRules::titles(const std::vector<ItemRow>& rows, TitleSort sort) {
    std::vector<const ItemRow*> pointers;
    pointers.reserve(rows.size());
    for (const ItemRow& row : rows) pointers.push_back(&row);
    titles(pointers, sort);
    std::vector<ItemRow> sorted;
    sorted.reserve(rows.size());
    for (const ItemRow* row : pointers) sorted.push_back(*row);
    return sorted;
}

std::vector<Category> SortRules::categories(const std::vector<Category>& categories, CategorySort sort) {
    if (sort == CategorySort::provider) return categories;
    std::vector<Category> named;
    std::vector<Category> apart;
    for (const Category& category : categories) {
        (text::endsWith(category.id, uncategorizedSuffix) ? apart : named).push_back(category);
    }
    // Built only after `named` is complete, since the keys view the names stored in it and a
    // further push_back could move them.
    std::vector<NameKey> keys;
    keys.reserve(named.size());
    for (const Category& category : named) {
        const std::string_view trimmed = text::trim(category.name);
        keys.push_back(NameKey{lowerUnits(trimmed), trimmed});
    }
    std::vector<std::size_t> order(named.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compareKeys(keys[a], keys[b]);
        return c != 0 ? c < 0 : a < b;
    });
    // Reversing before the set-aside categories are appended keeps those last in both directions,
    // in their provider order.
    if (sort == CategorySort::nameDesc) std::reverse(order.begin(), order.end());
    std::vector<Category> sorted;
    sorted.reserve(categories.size());
    for (const std::size_t position : order) sorted.push_back(named[position]);
    sorted.insert(sorted.end(), apart.begin(), apart.end());
    return sorted;
}

// A sort must be both offered for the library and supported by its data, otherwise provider order
// applies. Rating for live channels thus becomes provider even if ratings are available.
TitleSort SortRules::effective(Library library, TitleSort sort, const SortAvailability& availability) {
    const auto offered = titleSortsOffered(library);
    const bool isOffered = std::find(offered.begin(), offered.end(), sort) != offered.end();
    return isOffered && availability.supports(sort) ? sort : TitleSort::provider;
}

nlohmann::json SortRules::encode(const SortPreferences& preferences) {
    // Keys are written sorted, which is also the stored order: live, movies, series; categories
    // before titles.
    nlohmann::json object;
    for (const Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
        const LibrarySort& sort = preferences.of(library);
        nlohmann::json entry;
        entry["categories"] = storedId(sort.categories);
        entry["titles"] = storedId(sort.titles);
        object[libraryKey(library)] = entry;
    }
    return object;
}

// Reads each library and each field independently, so one unusable part does not discard the
// others. Anything missing, of the wrong type or unknown leaves the default in place.
SortPreferences SortRules::parse(const nlohmann::json& json) {
    SortPreferences preferences;
    if (!json.is_object()) return preferences;
    for (const Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
        auto entry = json.find(libraryKey(library));
        if (entry == json.end() || !entry->is_object()) continue;
        LibrarySort sort;
        auto categories = entry->find("categories");
        if (categories != entry->end() && categories->is_string()) {
            for (const CategorySort option : categorySorts) {
                if (storedId(option) == categories->get<std::string>()) {
                    sort.categories = option;
                    break;
                }
            }
        }
        auto titles = entry->find("titles");
        if (titles != entry->end() && titles->is_string()) {
            // Only sorts offered for this library are recognised: a stored "year" is accepted for
            // movies but gives provider for live. Whether the playlist has the values is not
            // checked here; effective does that.
            for (const TitleSort option : titleSortsOffered(library)) {
                if (storedId(option) == titles->get<std::string>()) {
                    sort.titles = option;
                    break;
                }
            }
        }
        preferences = preferences.withLibrary(library, sort);
    }
    return preferences;
}

}  // namespace zuno
