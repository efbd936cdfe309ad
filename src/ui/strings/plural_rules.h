#pragma once

// Which plural form a count takes in each interface language, after the CLDR plural rules for
// whole numbers. Pure.

#include <string_view>

namespace zuno {

enum class PluralCategory { zero, one, two, few, many, other };

class PluralRules {
public:
    // The category of the whole number `n` (its absolute value counts) in `language`, one of the
    // nine interface codes; any other code follows English.
    //   en, de, it, es, el: one for 1, other otherwise.
    //   fr, pt: one for 0 and 1, other otherwise.
    //   ru: one when n mod 10 is 1 and n mod 100 is not 11; few when n mod 10 is 2..4 and
    //       n mod 100 is not 12..14; many otherwise.
    //   ar: zero for 0, one for 1, two for 2, few when n mod 100 is 3..10, many when n mod 100
    //       is 11..99, other otherwise (100, 101, 102, ...).
    static PluralCategory category(std::string_view language, long long n);
};

}  // namespace zuno
