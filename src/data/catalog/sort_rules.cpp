/*
 * Derives the sortable values of an item (time added, rating and year) from loosely formatted
 * text. Each derivation tries its sources in order of preference and gives no value when none is
 * usable, which the ordering rules then place last. The helpers check the whole shape of a text
 * before converting it, so bad input ends as an absent value rather than an error.
 */
#include "data/catalog/sort_rules.h"

#include <charconv>

#include "base/regex.h"
#include "base/text.h"

namespace zuno {

namespace {

bool acceptedYear(int year) {
    return year >= 1900 && year <= 2100;
}

// The caller must have checked that four ASCII digits are there; neither length nor content is
// tested here.
int fourDigits(std::string_view text) {
    return (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
}

// "19dd" or "20dd" at the start of `text`.
bool centuryYearAt(std::string_view text) {
    return text.size() >= 4 && ((text[0] == '1' && text[1] == '9') || (text[0] == '2' && text[1] == '0')) &&
           text::isAsciiDigit(text[2]) && text::isAsciiDigit(text[3]);
}

// The pattern ^\s*(\d{4}): four ASCII digits after leading white space.
std::optional<int> leadingYear(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    // Only the start counts: "1995-12-15" gives 1995, while "0000-00-00" has the right shape but
    // fails the range check.
    const std::string_view rest = text::trimLeft(*text);
    if (rest.size() < 4 || !text::isAsciiDigit(rest[0]) || !text::isAsciiDigit(rest[1]) || !text::isAsciiDigit(rest[2]) || !text::isAsciiDigit(rest[3])) {
        return std::nullopt;
    }
    const int year = fourDigits(rest);
    if (!acceptedYear(year)) return std::nullopt;
    return year;
}

// The last match of [(\[]((?:19|20)\d{2})[)\]]: a year in parentheses or square brackets.
std::optional<int> bracketedYear(std::string_view title) {
    std::optional<int> last;
    for (std::size_t i = 0; i + 6 <= title.size(); ++i) {
        const char open = title[i];
        const char close = title[i + 5];
        // Bracket kinds may be mixed, and the century test already keeps the year within 1900 to
        // 2099. In "Blade (1982) [2007]" the later 2007 replaces 1982.
        if ((open == '(' || open == '[') && (close == ')' || close == ']') && centuryYearAt(title.substr(i + 1))) {
            last = fourDigits(title.substr(i + 1));
            // Together with the loop's own increment this steps past all six characters of the
            // match.
            i += 5;
        }
    }
    return last;
}

// \s[-–]\s((?:19|20)\d{2})\s*$: a year after a spaced hyphen or en dash at the end.
std::optional<int> trailingDashYear(std::string_view title) {
    const std::string_view trimmed = text::trimRight(title);
    // Most titles fail this cheap test, which the pattern implies.
    if (trimmed.size() < 4 || !centuryYearAt(trimmed.substr(trimmed.size() - 4))) return std::nullopt;
    // Static, so the pattern is compiled once, at the first title that passes the test above.
    static const Regex pattern("\\s[-\u2013]\\s((?:19|20)\\d{2})\\s*$");
    const auto match = pattern.search(title);
    if (!match) return std::nullopt;
    return fourDigits(match->text(1));
}

// The trimmed text as a number: optional sign, digits, fraction, exponent; nothing else.
std::optional<double> realNumber(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view number = text::trim(*text);
    const bool plus = !number.empty() && number.front() == '+';
    if (plus) number.remove_prefix(1);
    // from_chars takes a minus but no plus, hence the plus is removed by hand; "+-5" must then be
    // refused here or it would be read as -5.
    if (number.empty() || (plus && number.front() == '-')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<long long> SortRules::added(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view digits = text::trim(*text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Requiring a digit first rules out negative numbers and a second sign.
    if (digits.empty() || !text::isAsciiDigit(digits.front())) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Overflow, trailing characters and zero all count as no value.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 1) return std::nullopt;
    return value;
}

std::optional<double> SortRules::rating(std::optional<std::string_view> tenPoint,
                                        std::optional<std::string_view> fivePoint) {
    // Zero or out-of-range ratings fall through to the five-point text: "0" with "4.5" gives 9.
    // The range tests also refuse the infinities and NaN that from_chars can read.
    if (const auto value = realNumber(tenPoint); value && *value > 0 && *value <= 10) return *value;
    if (const auto value = realNumber(fivePoint); value && *value > 0 && *value <= 5) return *value * 2;
    return std::nullopt;
}

std::optional<int> SortRules::year(std::optional<std::string_view> yearText,
                                   std::optional<std::string_view> releaseDate,
                                   std::optional<std::string_view> title) {
    // Explicit fields come before the title, where a number may belong to the name; a bracketed
    // year beats one after a dash.
    if (auto year = leadingYear(yearText)) return year;
    if (auto year = leadingYear(releaseDate)) return year;
    if (!title) return std::nullopt;
    if (auto year = bracketedYear(*title)) return year;
    return trailingDashYear(*title);
}

}  // namespace zuno
