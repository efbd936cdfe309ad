#pragma once

// SortRules: the pure rules of the sort vocabulary. For now the sort keys that a catalog import
// derives from loose provider fields (date added, rating, year); they fill the typed columns of
// the items table that sorting later relies on. No state.

#include <optional>
#include <string_view>

namespace zuno {

class SortRules {
public:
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
