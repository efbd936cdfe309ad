#include "data/catalog/titles.h"

#include <algorithm>
#include <charconv>

#include <glib.h>

#include "base/regex.h"
#include "base/text.h"

namespace zuno::titles {

namespace {

// The patterns are ECMAScript; Regex keeps \d, \w and \b ASCII-only, as there.
struct Patterns {
    Regex quality{R"(\s*(?:\[|\()?\b(?:4k|uhd|fhd|hd|sd|1080p|720p|2160p|bluray|web-dl|hevc|x265|x264|multi-?sub|multi)\b(?:\]|\))?\s*$)",
                  Regex::IgnoreCase};
    Regex year{R"(\((19\d{2}|20\d{2})\)|\[(19\d{2}|20\d{2})\]|\s+(19\d{2}|20\d{2})\s*$)"};
    Regex bracketedYear{R"(\((?:19|20)\d{2}\)|\[(?:19|20)\d{2}\])"};
    Regex spaces{R"(\s+)"};
    Regex latin{R"(\p{Script=Latin})", Regex::Unicode};
    Regex otherScript{R"((?:(?!\p{Script=Latin})\p{L})(?:(?!\p{Script=Latin})[\p{L}\p{M}])*)", Regex::Unicode};
    Regex emptyBrackets{R"([([]\s*[)\]])"};
    Regex repeatedSeparators{R"(\s*([-–—:|•»/,،;])(?:\s+[-–—:|•»/,،;])+(?=\s|$))"};
    Regex edgeSeparators{R"(^[\s\-–—:|•»/,،;_]+|[\s\-–—:|•»/,،;_]+$)"};
    Regex leadingTag{
        R"(^\s*(?:[\[|(]\s*[A-Za-z0-9+ -]{1,12}?\s*[\]|)]|(?:[A-Z]{2}|4K|8K|UHD|FHD|HD|SD|VOD|NF|AMZN|DSNP|ATVP|HMAX|MULTI|SUB|DUB|VIP|NEW|TOP)(?:[-/ ](?:[A-Z]{2}|4K|8K|UHD|FHD|HD|SD|VOD|NF|AMZN|DSNP|ATVP|HMAX|MULTI|SUB|DUB|VIP|NEW|TOP))*\s*[-:|•»]+)\s*)"};
    Regex leadingIndex{R"(^\s*(?:0\d{1,3}(?:\s*[-._:)|]\s*|\s+)|\d{1,4}(?:\s*[._)|]|\s+-|_)\s*)(?=\p{L}))", Regex::Unicode};
    Regex trailingTag{R"(\s*[|:•»/]?\s*(?:[\[(][^\])]{1,12}[\])]|-?\s*\bS\d{1,2}(?:E\d{1,3})?|-\s*Season\s+\d+)\s*$)",
                      Regex::IgnoreCase};
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// Applies `step` until the text no longer changes.
template <typename Step>
std::string fixedPoint(std::string text, Step step) {
    while (true) {
        std::string next = step(text);
        if (next == text) return text;
        text = std::move(next);
    }
}

std::string removeFirst(const Regex& pattern, std::string_view text) { return pattern.replace(text, ""); }

std::string collapseAndTrim(std::string_view text) {
    return std::string(text::trim(patterns().spaces.replace(text, " ", true)));
}

// Decodes the character at `at` of valid UTF-8 and moves `at` past it.
char32_t nextChar(std::string_view text, std::size_t& at) {
    const char* start = text.data() + at;
    const char* next = g_utf8_next_char(start);
    const char32_t c = g_utf8_get_char(start);
    at = static_cast<std::size_t>(next - text.data());
    return c;
}

bool isMark(char32_t c) {
    switch (g_unichar_type(c)) {
        case G_UNICODE_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
        case G_UNICODE_NON_SPACING_MARK:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool isLetterOrNumber(char32_t c) {
    if (c < 0x80) return text::isAsciiLetter(static_cast<char>(c)) || text::isAsciiDigit(static_cast<char>(c));
    switch (g_unichar_type(c)) {
        case G_UNICODE_LOWERCASE_LETTER:
        case G_UNICODE_MODIFIER_LETTER:
        case G_UNICODE_OTHER_LETTER:
        case G_UNICODE_TITLECASE_LETTER:
        case G_UNICODE_UPPERCASE_LETTER:
        case G_UNICODE_DECIMAL_NUMBER:
        case G_UNICODE_LETTER_NUMBER:
        case G_UNICODE_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

std::string withoutMarksLower(std::string_view input) {
    if (text::isAscii(input)) return text::asciiLower(input);
    const std::string decomposed = text::nfd(input);  // valid UTF-8
    std::string kept;
    kept.reserve(decomposed.size());
    for (std::size_t at = 0; at < decomposed.size();) {
        const std::size_t start = at;
        if (!isMark(nextChar(decomposed, at))) kept.append(decomposed, start, at - start);
    }
    return text::toLower(kept);
}

std::string withoutQuality(std::string_view title) {
    return fixedPoint(std::string(title), [](const std::string& text) {
        return std::string(text::trim(removeFirst(patterns().quality, text)));
    });
}

std::string cleanTitle(std::string_view title) {
    const std::string text = withoutQuality(title);
    if (auto bracketed = patterns().bracketedYear.search(text); bracketed && bracketed->start() > 0) {
        return std::string(text::trim(std::string_view(text).substr(0, bracketed->start())));
    }
    return collapseAndTrim(patterns().year.replace(text, " ", true));
}

std::optional<int> titleYear(std::string_view title) {
    const std::string text = withoutQuality(title);
    const auto matches = patterns().year.searchAll(text);
    if (matches.empty()) return std::nullopt;
    const RegexMatch& last = matches.back();
    for (std::size_t group = 1; group < last.groupCount(); ++group) {
        const std::string_view digits = last.text(group);
        if (digits.empty()) continue;
        int year = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), year);
        return year;
    }
    return std::nullopt;
}

std::string latinOnly(std::string_view title) {
    // ASCII text holds no other script, and only a text with a Latin letter is changed.
    if (text::isAscii(title)) return std::string(title);
    const Patterns& p = patterns();
    if (!p.latin.test(title) || !p.otherScript.test(title)) return std::string(title);
    std::string text = p.otherScript.replace(title, " ", true);
    text = p.emptyBrackets.replace(text, " ", true);
    text = p.repeatedSeparators.replace(text, " $1", true);
    text = p.edgeSeparators.replace(text, "", true);
    return collapseAndTrim(text);
}

std::string normalizedTitle(std::string_view title) {
    const std::string folded = withoutMarksLower(title);
    std::string out;
    out.reserve(folded.size() + 8);
    bool pendingSpace = false;
    const auto appendSeparator = [&] { pendingSpace = true; };
    const auto appendWord = [&](std::string_view piece) {
        if (pendingSpace && !out.empty()) out.push_back(' ');
        pendingSpace = false;
        out.append(piece);
    };
    const std::string_view text = folded;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = nextChar(text, at);
        if (c == '&') {
            // " and " between two separator runs: the spaces around it merge into them.
            appendSeparator();
            appendWord("and");
            appendSeparator();
        } else if (isLetterOrNumber(c)) {
            appendWord(text.substr(start, at - start));
        } else {
            appendSeparator();
        }
    }
    return out;
}

std::vector<std::string> titleVariants(std::string_view title) {
    std::vector<std::string> keys;
    const auto add = [&keys](std::string_view text) {
        std::string key = normalizedTitle(collapseAndTrim(text));
        if (key.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        keys.push_back(std::move(key));
    };
    const Patterns& p = patterns();
    const auto forms = [&](const std::string& s) {
        add(s);
        const std::string s1 = fixedPoint(s, [&](const std::string& t) { return withoutQuality(removeFirst(p.leadingTag, t)); });
        add(s1);
        const std::string s2 = withoutQuality(latinOnly(s1));
        add(s2);
        const std::string s3 = fixedPoint(s2, [&](const std::string& t) {
            return withoutQuality(removeFirst(p.leadingTag, removeFirst(p.leadingIndex, t)));
        });
        add(s3);
        const std::string s4 = fixedPoint(s3, [&](const std::string& t) { return withoutQuality(removeFirst(p.trailingTag, t)); });
        add(s4);
    };
    const std::optional<int> year = titleYear(title);
    forms(cleanTitle(title));
    if (year) {
        const std::string unqualified = withoutQuality(title);
        if (!p.bracketedYear.test(unqualified)) forms(unqualified);
    }
    return keys;
}

}  // namespace zuno::titles
