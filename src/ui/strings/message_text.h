#pragma once

// What the string tables' messages are built with: joining pieces, numbers, and count phrases
// with the right plural form of each language. Private to the string tables.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zuno::messageText {

// The pieces one after another.
std::string join(std::initializer_list<std::string_view> pieces);

// The items with `separator` between each two.
std::string joinList(const std::vector<std::string>& items, std::string_view separator);

// A whole number in plain digits (no grouping), as every table writes counts.
std::string number(long long n);

// The word forms of a counted noun. A language fills the forms its categories use; an empty
// form falls back to `other`.
struct PluralWords {
    std::string_view one;
    std::string_view other;
    std::string_view few = {};
    std::string_view many = {};
};

// The form of `words` that `n` takes in `language` (en, de, fr, it, es, pt, ru, el).
std::string_view pluralWord(std::string_view language, long long n, const PluralWords& words);

// n, a space and the form of the word that n takes in `language` (not Arabic).
std::string countPhrase(std::string_view language, long long n, const PluralWords& words);

// An Arabic count phrase: 1 gives the singular alone, 2 the dual alone; otherwise n, a space,
// and the plural when n mod 100 is 3..10, the accusative singular when it is 11..99 (the same
// letters as the singular for most nouns, so it defaults to it), else the singular.
std::string arabicCount(long long n, std::string_view singular, std::string_view dual, std::string_view plural,
                        std::string_view accusative = {});

}  // namespace zuno::messageText
