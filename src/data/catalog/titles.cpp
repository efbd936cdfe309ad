#include "data/catalog/titles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include <glib.h>

#include "base/regex.h"
#include "base/text.h"

namespace zuno::titles {

namespace {

// The patterns are ECMAScript; Regex keeps \d, \w and \b ASCII-only, as there.
struct Patterns {
    Regex quality{R"(\s*(?:\[|\()?\b(?:4k|uhd|fhd|hd|sd|1080p|720p|2160p|bluray|web-dl|hevc|x265|x264|multi-?sub|multi)\b(?:\]|\))?\s*$)",
                  Regex::IgnoreCase};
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

// Applies `step` (which removes text and says whether it did) until it removes nothing.
template <typename Step>
void toFixedPoint(std::string& text, Step step) {
    while (step(text)) {
    }
}

// Quick tests that tell, from a byte or two, that a pattern cannot match, so that the keying of
// a whole library does not run every pattern on every title. Each only ever answers "cannot
// match" when the pattern really cannot; a byte above 0x7F may begin Unicode white space, which
// \s matches, so it always lets the pattern run.
bool spaceOrUnicode(unsigned char c) { return c >= 0x80 || text::isAsciiSpace(static_cast<char>(c)); }

bool isAsciiWordChar(char c) { return text::isAsciiLetter(c) || text::isAsciiDigit(c) || c == '_'; }

// The length of the text without trailing ASCII white space.
std::size_t endWithoutSpace(std::string_view t) {
    std::size_t end = t.size();
    while (end > 0 && text::isAsciiSpace(t[end - 1])) --end;
    return end;
}

bool holdsNonAscii(std::string_view t) {
    return std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// quality ends in a tag word that starts a word, maybe followed by a closing bracket and white
// space. Case is ignored across Unicode (a Kelvin sign is a k), so an end that is not plain
// ASCII always lets the pattern run.
bool mayEndWithQuality(std::string_view t) {
    static constexpr std::string_view tags[] = {"4k",    "uhd",   "fhd",    "hd",     "sd",   "1080p", "720p",      "2160p",
                                                "bluray", "web-dl", "hevc", "x265", "x264", "multisub", "multi-sub", "multi"};
    constexpr std::size_t longestTag = 9;
    std::size_t end = endWithoutSpace(t);
    if (holdsNonAscii(t.substr(end >= longestTag + 2 ? end - longestTag - 2 : 0))) return true;
    if (end > 0 && (t[end - 1] == ']' || t[end - 1] == ')')) --end;
    const std::string_view head = t.substr(0, end);
    for (std::string_view tag : tags) {
        if (head.size() < tag.size()) continue;
        const std::string_view tail = head.substr(head.size() - tag.size());
        const bool same = std::equal(tail.begin(), tail.end(), tag.begin(), [](char a, char b) { return text::asciiLower(a) == b; });
        if (same && (head.size() == tag.size() || !isAsciiWordChar(head[head.size() - tag.size() - 1]))) return true;
    }
    return false;
}

// leading tag starts with a bracket or bar, or with a code of two capitals (4K and 8K
// included) that a separator follows.
bool mayStartWithTag(std::string_view t) {
    if (t.empty()) return false;
    const unsigned char c = static_cast<unsigned char>(t.front());
    if (spaceOrUnicode(c) || c == '[' || c == '|' || c == '(') return true;
    if (t.size() < 2) return false;
    const auto capital = [](char letter) { return letter >= 'A' && letter <= 'Z'; };
    if (!((capital(t[0]) && capital(t[1])) || ((t[0] == '4' || t[0] == '8') && t[1] == 'K'))) return false;
    return t.find_first_of("-:|") != std::string_view::npos || t.find("\u2022") != std::string_view::npos ||
           t.find("\u00BB") != std::string_view::npos;
}

// leading index starts with a digit.
bool mayStartWithIndex(std::string_view t) {
    return !t.empty() && (spaceOrUnicode(static_cast<unsigned char>(t.front())) || text::isAsciiDigit(t.front()));
}

// trailing tag ends, before white space, in a bracket, or in digits after an S or E (S01E02) or
// after white space (Season 2). Case is ignored across Unicode (ſ is an s), so a character
// that is not plain ASCII there always lets the pattern run.
bool mayEndWithTrailingTag(std::string_view t) {
    std::size_t end = endWithoutSpace(t);
    if (end == 0) return !t.empty() && spaceOrUnicode(static_cast<unsigned char>(t.back()));
    const unsigned char last = static_cast<unsigned char>(t[end - 1]);
    if (last >= 0x80 || last == ']' || last == ')') return true;
    if (!text::isAsciiDigit(static_cast<char>(last))) return false;
    while (end > 0 && text::isAsciiDigit(t[end - 1])) --end;
    if (end == 0) return false;
    const unsigned char before = static_cast<unsigned char>(t[end - 1]);
    return spaceOrUnicode(before) || std::string_view("sSeE").find(static_cast<char>(before)) != std::string_view::npos;
}

// Every year pattern holds "19" or "20" and two more digits.
bool mayHoldYear(std::string_view t) {
    for (std::size_t i = 0; i + 3 < t.size(); ++i) {
        if (((t[i] == '1' && t[i + 1] == '9') || (t[i] == '2' && t[i + 1] == '0')) && text::isAsciiDigit(t[i + 2]) &&
            text::isAsciiDigit(t[i + 3])) {
            return true;
        }
    }
    return false;
}

// Collapsing white space changes nothing when every space is a single ASCII space.
bool mayNeedCollapse(std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c >= 0x80 || (text::isAsciiSpace(t[i]) && (c != ' ' || (i > 0 && t[i - 1] == ' ')))) return true;
    }
    return false;
}

// Removes the first match of `pattern`; whether it removed anything.
bool removeFirst(const Regex& pattern, std::string& text) {
    const auto match = pattern.search(text);
    if (!match || match->end() == match->start()) return false;
    text.erase(match->start(), match->end() - match->start());
    return true;
}

bool trimInPlace(std::string& text) {
    const std::string_view trimmed = text::trim(text);
    if (trimmed.size() == text.size()) return false;
    const auto from = static_cast<std::size_t>(trimmed.data() - text.data());
    const std::size_t length = trimmed.size();
    text.erase(0, from);
    text.resize(length);
    return true;
}

std::string collapseAndTrim(std::string_view text) {
    if (!mayNeedCollapse(text)) return std::string(text::trim(text));
    return std::string(text::trim(patterns().spaces.replace(text, " ", true)));
}

// withoutQuality in place; whether it changed the text.
bool stripQuality(std::string& text) {
    bool changed = false;
    while (true) {
        const bool removed = mayEndWithQuality(text) && removeFirst(patterns().quality, text);
        const bool trimmed = trimInPlace(text);
        if (!removed && !trimmed) return changed;
        changed = true;
    }
}

bool stripLeadingTag(std::string& t) { return mayStartWithTag(t) && removeFirst(patterns().leadingTag, t); }

bool stripLeadingIndex(std::string& t) { return mayStartWithIndex(t) && removeFirst(patterns().leadingIndex, t); }

bool stripTrailingTag(std::string& t) { return mayEndWithTrailingTag(t) && removeFirst(patterns().trailingTag, t); }

// The year pattern, matched by hand: keying a library looks for years in every title. One
// match of it: where it starts and ends, and the year it names.
struct YearMatch {
    std::size_t start = 0, end = 0;
    int year = 0;
};

// The year from 1900 to 2099 written in the four bytes at `at`.
std::optional<int> yearDigitsAt(std::string_view t, std::size_t at) {
    if (at + 4 > t.size() || !((t[at] == '1' && t[at + 1] == '9') || (t[at] == '2' && t[at + 1] == '0')) ||
        !text::isAsciiDigit(t[at + 2]) || !text::isAsciiDigit(t[at + 3])) {
        return std::nullopt;
    }
    return (t[at] - '0') * 1000 + (t[at + 1] - '0') * 100 + (t[at + 2] - '0') * 10 + (t[at + 3] - '0');
}

std::size_t skipWhiteSpace(std::string_view t, std::size_t at) {
    while (const std::size_t length = text::whiteSpaceAt(t, at)) at += length;
    return at;
}

// A year in brackets, "(1999)" or "[1999]", starting at `at`.
std::optional<YearMatch> bracketedYearAt(std::string_view t, std::size_t at) {
    if (t[at] != '(' && t[at] != '[') return std::nullopt;
    const char close = t[at] == '(' ? ')' : ']';
    const auto year = yearDigitsAt(t, at + 1);
    if (!year || at + 5 >= t.size() || t[at + 5] != close) return std::nullopt;
    return YearMatch{at, at + 6, *year};
}

// year starting at `at`: a bracketed year, or white space, a year and nothing but white space
// to the end.
std::optional<YearMatch> yearAt(std::string_view t, std::size_t at) {
    if (auto bracketed = bracketedYearAt(t, at)) return bracketed;
    const std::size_t digits = skipWhiteSpace(t, at);
    if (digits == at) return std::nullopt;
    const auto year = yearDigitsAt(t, digits);
    if (!year || skipWhiteSpace(t, digits + 4) != t.size()) return std::nullopt;
    return YearMatch{at, t.size(), *year};
}

// Calls `visit` with every match of year, left to right, without overlaps.
template <typename Visit>
void forEachYear(std::string_view t, Visit visit) {
    if (!mayHoldYear(t)) return;
    for (std::size_t at = 0; at < t.size();) {
        if (const auto match = yearAt(t, at)) {
            visit(*match);
            at = match->end;
        } else {
            ++at;
        }
    }
}

// Where bracketed year first matches, if it does.
std::optional<std::size_t> bracketedYearIn(std::string_view t) {
    if (!mayHoldYear(t)) return std::nullopt;
    for (std::size_t at = 0; at < t.size(); ++at) {
        if (bracketedYearAt(t, at)) return at;
    }
    return std::nullopt;
}

// withoutQuality of a title, and its cleaned form and year, which both start from it.
// `bracketed` is where bracketed year first matches `unqualified`, if it does.
std::string cleanFrom(const std::string& unqualified, std::optional<std::size_t> bracketed) {
    if (bracketed && *bracketed > 0) return std::string(text::trim(std::string_view(unqualified).substr(0, *bracketed)));
    std::string withoutYears;
    std::size_t copied = 0;
    forEachYear(unqualified, [&](const YearMatch& match) {
        withoutYears.append(unqualified, copied, match.start - copied);
        withoutYears.push_back(' ');
        copied = match.end;
    });
    if (copied == 0) return collapseAndTrim(unqualified);
    withoutYears.append(unqualified, copied);
    return collapseAndTrim(withoutYears);
}

std::optional<int> yearFrom(const std::string& unqualified) {
    std::optional<int> last;
    forEachYear(unqualified, [&last](const YearMatch& match) { last = match.year; });
    return last;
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

// The fold of a whole text: decomposed, without marks, in lower case.
std::string foldWhole(std::string_view input) {
    const std::string decomposed = text::nfd(input);  // valid UTF-8
    std::string kept;
    kept.reserve(decomposed.size());
    for (std::size_t at = 0; at < decomposed.size();) {
        const std::size_t start = at;
        if (!isMark(nextChar(decomposed, at))) kept.append(decomposed, start, at - start);
    }
    return text::toLower(kept);
}

// Folding one character of the Basic Multilingual Plane at a time gives the fold of the whole
// text as long as no character needs its neighbours: decomposition only reorders characters of
// a non-zero combining class, which are dropped when they are all marks, and lower case only
// looks around a capital sigma. The table holds each character's fold, made a page of 256
// characters at a time by folding the character alone; a character that could depend on its
// neighbours is marked so that its text is folded whole.
struct FoldedChar {
    static constexpr std::uint8_t needsContext = 0xFF;
    std::uint8_t length = needsContext;
    // What the fold is made of, for normalizedTitle: all letters or numbers, or none.
    enum class Kind : std::uint8_t { word, separator, mixed } kind = Kind::mixed;
    char bytes[14] = {};
};

struct FoldTable {
    std::array<std::atomic<bool>, 256> pageReady{};
    std::mutex filling;
    std::array<FoldedChar, 0x10000> chars{};
};

FoldTable& foldTable() {
    static FoldTable table;
    return table;
}

FoldedChar foldAlone(char32_t c) {
    FoldedChar entry;
    if (c >= 0xD800 && c <= 0xDFFF) return entry;  // not a character
    char encoded[8] = {};
    const std::string_view alone(encoded, static_cast<std::size_t>(g_unichar_to_utf8(c, encoded)));
    const std::string decomposed = text::nfd(alone);
    for (std::size_t at = 0; at < decomposed.size();) {
        const char32_t part = nextChar(decomposed, at);
        if (part == 0x3A3 || (g_unichar_combining_class(part) != 0 && !isMark(part))) return entry;
    }
    const std::string folded = foldWhole(alone);
    if (folded.size() > sizeof(entry.bytes)) return entry;
    entry.length = static_cast<std::uint8_t>(folded.size());
    std::copy(folded.begin(), folded.end(), entry.bytes);
    bool letters = false, others = false;
    for (std::size_t at = 0; at < folded.size();) {
        const char32_t part = nextChar(folded, at);
        (isLetterOrNumber(part) ? letters : others) = true;
        if (part == '&') letters = others = true;
    }
    entry.kind = letters && others ? FoldedChar::Kind::mixed : letters ? FoldedChar::Kind::word : FoldedChar::Kind::separator;
    return entry;
}

const FoldedChar& foldedChar(char32_t c) {
    FoldTable& table = foldTable();
    const std::size_t page = c >> 8;
    if (!table.pageReady[page].load(std::memory_order_acquire)) {
        const std::lock_guard lock(table.filling);
        if (!table.pageReady[page].load(std::memory_order_relaxed)) {
            for (char32_t d = static_cast<char32_t>(page << 8); d < static_cast<char32_t>((page + 1) << 8); ++d) {
                table.chars[d] = foldAlone(d);
            }
            table.pageReady[page].store(true, std::memory_order_release);
        }
    }
    return table.chars[c];
}

// Calls `ascii` with each ASCII character of `input` and `other` with the table entry of each
// other character, in order; false, stopping early, when some character needs the whole text
// (malformed UTF-8, a character beyond the BMP, a capital sigma, a non-mark of a non-zero
// combining class) or when `other` returns false.
template <typename Ascii, typename Other>
bool forEachFoldedChar(std::string_view input, Ascii ascii, Other other) {
    const auto byte = [&input](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    const auto continuation = [&](std::size_t i) { return i < input.size() && (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < input.size();) {
        const unsigned char lead = byte(i);
        char32_t c = 0;
        if (lead < 0x80) {
            ascii(static_cast<char>(lead));
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && continuation(i + 1)) {
            c = (static_cast<char32_t>(lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            c = (static_cast<char32_t>(lead & 0x0F) << 12) | (static_cast<char32_t>(byte(i + 1) & 0x3F) << 6) |
                (byte(i + 2) & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;  // overlong or a surrogate
            i += 3;
        } else {
            return false;
        }
        const FoldedChar& entry = foldedChar(c);
        if (entry.length == FoldedChar::needsContext || !other(entry)) return false;
    }
    return true;
}

// Appends the fold of `input` character by character; false, with `out` to be discarded, when
// some character needs the whole text.
bool foldByCharacter(std::string_view input, std::string& out) {
    return forEachFoldedChar(
        input, [&out](char c) { out.push_back(text::asciiLower(c)); },
        [&out](const FoldedChar& entry) {
            out.append(entry.bytes, entry.length);
            return true;
        });
}

// Builds normalizedTitle's output: words in lower case, one space for each run of separators
// between them, "&" read as a word "and" between separators.
class NormalizedWriter {
public:
    explicit NormalizedWriter(std::size_t size) { out_.reserve(size + 8); }

    void separator() { pendingSpace_ = true; }
    void word(std::string_view piece) {
        if (pendingSpace_ && !out_.empty()) out_.push_back(' ');
        pendingSpace_ = false;
        out_.append(piece);
    }
    void ascii(char c) {
        if (c == '&') {
            separator();
            word("and");
            separator();
        } else if (text::isAsciiLetter(c) || text::isAsciiDigit(c)) {
            const char lower = text::asciiLower(c);
            word(std::string_view(&lower, 1));
        } else {
            separator();
        }
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    bool pendingSpace_ = false;
};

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
    std::string folded;
    folded.reserve(input.size());
    if (foldByCharacter(input, folded)) return folded;
    return foldWhole(input);
}

std::string withoutQuality(std::string_view title) {
    std::string text(title);
    stripQuality(text);
    return text;
}

std::string cleanTitle(std::string_view title) {
    const std::string unqualified = withoutQuality(title);
    return cleanFrom(unqualified, bracketedYearIn(unqualified));
}

std::optional<int> titleYear(std::string_view title) { return yearFrom(withoutQuality(title)); }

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
    if (text::isAscii(title)) {
        // Most provider titles: no marks to remove and one byte per character.
        std::string out;
        out.reserve(title.size() + 8);
        bool pendingSpace = false;
        for (char c : title) {
            if (text::isAsciiLetter(c) || text::isAsciiDigit(c)) {
                if (pendingSpace && !out.empty()) out.push_back(' ');
                pendingSpace = false;
                out.push_back(text::asciiLower(c));
            } else if (c == '&') {
                if (!out.empty()) out.push_back(' ');
                out.append("and");
                pendingSpace = true;
            } else {
                pendingSpace = true;
            }
        }
        return out;
    }
    NormalizedWriter writer(title.size());
    // A character's fold is all letters and numbers, all separators or nothing (a mark), so
    // most titles are normalised from the fold table directly.
    const bool byCharacter = forEachFoldedChar(
        title, [&writer](char c) { writer.ascii(c); },
        [&writer](const FoldedChar& entry) {
            if (entry.length == 0) return true;
            if (entry.kind == FoldedChar::Kind::mixed) return false;
            if (entry.kind == FoldedChar::Kind::word) {
                writer.word(std::string_view(entry.bytes, entry.length));
            } else {
                writer.separator();
            }
            return true;
        });
    if (byCharacter) return writer.take();

    NormalizedWriter whole(title.size());
    const std::string folded = foldWhole(title);
    const std::string_view text = folded;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = nextChar(text, at);
        if (c < 0x80) {
            whole.ascii(static_cast<char>(c));
        } else if (isLetterOrNumber(c)) {
            whole.word(text.substr(start, at - start));
        } else {
            whole.separator();
        }
    }
    return whole.take();
}

std::vector<std::string> titleVariants(std::string_view title) {
    std::vector<std::string> keys;
    std::string lastAdded;
    bool added = false;
    // normalizedTitle turns every run of white space into one space and trims, so the spaces
    // need no collapsing first.
    const auto add = [&](const std::string& text) {
        if (added && text == lastAdded) return;  // the forms often repeat the one before
        lastAdded = text;
        added = true;
        std::string key = normalizedTitle(text);
        if (key.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        keys.push_back(std::move(key));
    };
    const auto forms = [&](std::string s) {
        add(s);
        toFixedPoint(s, [](std::string& t) {
            const bool tag = stripLeadingTag(t);
            return stripQuality(t) || tag;
        });
        add(s);
        // s1 has no quality tag left, so only a change by latinOnly needs another pass.
        if (!text::isAscii(s)) {
            if (std::string latin = latinOnly(s); latin != s) {
                s = std::move(latin);
                stripQuality(s);
            }
        }
        add(s);
        toFixedPoint(s, [](std::string& t) {
            const bool index = stripLeadingIndex(t);
            const bool tag = stripLeadingTag(t);
            return stripQuality(t) || index || tag;
        });
        add(s);
        toFixedPoint(s, [](std::string& t) {
            const bool tag = stripTrailingTag(t);
            return stripQuality(t) || tag;
        });
        add(s);
    };
    const std::string unqualified = withoutQuality(title);
    const std::optional<int> year = yearFrom(unqualified);
    const std::optional<std::size_t> bracketed = bracketedYearIn(unqualified);
    forms(cleanFrom(unqualified, bracketed));
    if (year && !bracketed) forms(unqualified);
    return keys;
}

}  // namespace zuno::titles
