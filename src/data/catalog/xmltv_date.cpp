#include "data/catalog/xmltv_date.h"

#include <cstddef>

#include "base/text.h"

namespace zuno {

namespace {

// Reads `count` ASCII digits at `at`; none when one of them is not a digit or the text ends.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!text::isAsciiDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(long long year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, int month, int day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The first run of non-white-space characters at or after `at`, and where it ends.
std::string_view wordAt(std::string_view text, std::size_t& at) {
    while (at < text.size()) {
        const std::size_t space = text::whiteSpaceAt(text, at);
        if (space == 0) break;
        at += space;
    }
    const std::size_t start = at;
    while (at < text.size() && text::whiteSpaceAt(text, at) == 0) ++at;
    return text.substr(start, at - start);
}

// "Z" or [+-]hh[[:]mm[[:]ss]] → offset in ms.
std::optional<long long> offsetMs(std::string_view word) {
    if (word == "Z") return 0;
    if (word.empty() || (word[0] != '+' && word[0] != '-')) return std::nullopt;
    const auto hours = digits(word, 1, 2);
    if (!hours || *hours > 18) return std::nullopt;
    std::size_t at = 3;
    int parts[2] = {0, 0};
    for (int& part : parts) {
        if (at == word.size()) break;
        std::size_t from = at + (word[at] == ':' ? 1 : 0);
        const auto value = digits(word, from, 2);
        if (!value || *value > 59) return std::nullopt;
        part = *value;
        at = from + 2;
    }
    if (at != word.size()) return std::nullopt;
    const long long seconds = *hours * 3600LL + parts[0] * 60LL + parts[1];
    return (word[0] == '-' ? -seconds : seconds) * 1000;
}

// "YYYYMMDDhhmmss +hhmm", what nearly every guide writes: its two words are known without
// looking for white space (the stamp's digits are checked below either way).
bool hasCommonForm(std::string_view text) {
    return text.size() == 20 && text[14] == ' ' && (text[15] == '+' || text[15] == '-') &&
           text::isAsciiDigit(text[16]) && text::isAsciiDigit(text[17]) && text::isAsciiDigit(text[18]) &&
           text::isAsciiDigit(text[19]);
}

}  // namespace

std::optional<long long> XmlTv::date(std::string_view text) {
    std::string_view stamp;
    std::string_view zone;
    if (hasCommonForm(text)) {
        stamp = text.substr(0, 14);
        zone = text.substr(15);
    } else {
        text = text::trim(text);
        std::size_t at = 0;
        stamp = wordAt(text, at);
        if (stamp.size() > 14) stamp = stamp.substr(0, 14);  // only digits can match, one byte each
        zone = wordAt(text, at);
    }
    if (stamp.size() != 14) return std::nullopt;
    const auto year = digits(stamp, 0, 4);
    const auto month = digits(stamp, 4, 2);
    const auto day = digits(stamp, 6, 2);
    const auto hour = digits(stamp, 8, 2);
    const auto minute = digits(stamp, 10, 2);
    const auto second = digits(stamp, 12, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    long long offset = 0;
    if (!zone.empty()) {
        const auto parsed = offsetMs(zone);
        if (!parsed) return std::nullopt;
        offset = *parsed;
    }
    const long long seconds =
        daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600LL + *minute * 60LL + *second;
    return seconds * 1000 - offset;
}

}  // namespace zuno
