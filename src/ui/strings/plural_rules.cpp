/*
 * Chooses a category from the count's magnitude and its last digits. The tests in a branch run in
 * order, each relying on the earlier ones having returned, and languages without a branch share
 * the final line.
 */
#include "ui/strings/plural_rules.h"

namespace zuno {

PluralCategory PluralRules::category(std::string_view language, long long n) {
    // Magnitude as unsigned, so that the smallest long long has one too.
    const unsigned long long value = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const unsigned long long lastDigit = value % 10;
    const unsigned long long lastTwo = value % 100;
    if (language == "ru") {
        // The last two digits single out the teens: 21 is one and 22 few, but 11 and 12 fall
        // through to many.
        if (lastDigit == 1 && lastTwo != 11) return PluralCategory::one;
        if (lastDigit >= 2 && lastDigit <= 4 && (lastTwo < 12 || lastTwo > 14)) return PluralCategory::few;
        return PluralCategory::many;
    }
    if (language == "ar") {
        if (value == 0) return PluralCategory::zero;
        if (value == 1) return PluralCategory::one;
        if (value == 2) return PluralCategory::two;
        if (lastTwo >= 3 && lastTwo <= 10) return PluralCategory::few;
        if (lastTwo >= 11) return PluralCategory::many;
        // Only numbers from 100 up whose last two digits are 00, 01 or 02 get here: 102 does, 111
        // does not.
        return PluralCategory::other;
    }
    if (language == "fr" || language == "pt") return value <= 1 ? PluralCategory::one : PluralCategory::other;
    return value == 1 ? PluralCategory::one : PluralCategory::other;
}

}  // namespace zuno
