/*
 * Cleans provider text for import: both functions trim first and give none, without raising an
 * error, when nothing usable is left.
 */
#include "data/catalog/import_field_rules.h"

#include "base/text.h"

namespace zuno {

namespace {

constexpr std::size_t listFieldLimit = 300;

}  // namespace

std::optional<std::string> listField(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    // Byte length bounds the UTF-16 length from above, so short texts skip the count.
    if (trimmed.size() <= listFieldLimit) return std::string(trimmed);
    return std::string(text::utf16Prefix(trimmed, listFieldLimit));
}

std::optional<long long> listTmdbId(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string_view digits = text::trim(*text);
    // Nine digits reach at most 999999999, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Zero passes the digit check, so "000" is turned away here, while "007" gives 7.
    if (value < 1) return std::nullopt;
    return value;
}

}  // namespace zuno
