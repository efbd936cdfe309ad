#pragma once

// SortRules: the pure rules of the sort vocabulary: the orders of titles and categories, the
// sort actually applied for a choice, the stored form of a profile's choices, and the sort keys
// that a catalog import derives from loose provider fields (date added, rating, year) to fill
// the typed columns of the items table. No state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

#include "data/catalog/sort_options.h"
#include "data/records/catalog.h"
#include "data/records/rows.h"

namespace zuno {

class SortRules {
public:
    // The rows in the order of `sort` (provider: unchanged). Equal keys keep their input order;
    // rows without the value of a value sort follow those with one.
    static std::vector<ItemRow> titles(const std::vector<ItemRow>& rows, TitleSort sort);
    // The same on pointers to rows, in place.
    static void titles(std::vector<const ItemRow*>& rows, TitleSort sort);
    // The positions of `rows` in the order of `sort`: what browsing keeps per cached library.
    static std::vector<std::uint32_t> titleOrder(const std::vector<ItemRow>& rows, TitleSort sort);
    // Categories by trimmed name (descending reversed as a whole); the catch-all categories
    // (id ending ":category:uncategorized") always last, in input order.
    static std::vector<Category> categories(const std::vector<Category>& categories, CategorySort sort);
    // `sort` when the library offers it and the availability supports it, else provider.
    static TitleSort effective(Library library, TitleSort sort, const SortAvailability& availability);
    // The lower-case texts by UTF-16 code units, then the unchanged texts.
    static int compareNames(std::string_view a, std::string_view b);
    // {"live":{"categories":…,"titles":…},"movies":{…},"series":{…}}.
    static nlohmann::json encode(const SortPreferences& preferences);
    // Anything unknown or malformed reads as the default of its place.
    static SortPreferences parse(const nlohmann::json& json);

    // The provider's added time (seconds in practice): the trimmed text as an integer of at
    // least 1, else none.
    static std::optional<long long> added(std::optional<std::string_view> text);

    // A rating out of 10: `tenPoint` when it reads as a number in (0, 10], else twice
    // `fivePoint` when that reads as a number in (0, 5], else none.
    static std::optional<double> rating(std::optional<std::string_view> tenPoint,
                                        std::optional<std::string_view> fivePoint);

    // A year from 1900 to 2100: the four digits that start `yearText`, else those that start
    // `releaseDate`, else the last year in parentheses or brackets in `title`, else a year after
    // a spaced hyphen or en dash that ends `title`; none otherwise.
    static std::optional<int> year(std::optional<std::string_view> yearText,
                                   std::optional<std::string_view> releaseDate,
                                   std::optional<std::string_view> title);
};

}  // namespace zuno
