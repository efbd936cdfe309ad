/*
 * Runs ECMAScript-style regular expressions on PCRE2. The Regex constructor sends the pattern
 * through Translator, which rewrites the syntax that differs, and compiles the result once. Every
 * match then goes through search(): test() asks whether it found something, searchAll() repeats it
 * from moving offsets, and replace() stitches the output together from the matches. The flags act
 * twice, in the translation and in the compile options, and the two must stay in step. Offsets are
 * in bytes of UTF-8. A bad pattern throws when the Regex is built, a failing match when it is run.
 */
#include "base/regex.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#ifndef PCRE2_CODE_UNIT_WIDTH
// Must come before pcre2.h: it makes the unsuffixed pcre2_* names mean the 8-bit library, which
// reads UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include "base/text.h"

namespace zuno {
namespace {

// ECMAScript white space and line terminators, as the body of a character class.
constexpr std::string_view kSpaceBody =
    "\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}"
    "\\x{3000}\\x{feff}";
// A class body without its brackets, like the white space above. The dot and the multiline anchors
// wrap it in a negated class.
constexpr std::string_view kLineTerminators = "\\n\\r\\x{2028}\\x{2029}";

// The cast matters: the <cctype> functions are undefined for negative values, which bytes of 0x80
// and above become where char is signed.
bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isAsciiAlnum(char c) {
    return text::isAsciiLetter(c) || text::isAsciiDigit(c);
}

std::string hexEscape(unsigned long codePoint) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%lx}", codePoint);
    return buffer;
}

// General categories: ECMAScript accepts long and short names, PCRE2 only the short ones.
std::string_view shortCategory(std::string_view name) {
    // Names are compared exactly, case included. One that is not listed, such as "Lu", passes
    // through unchanged, and PCRE2 decides whether it is valid.
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"Letter", "L"}, {"Cased_Letter", "L&"}, {"LC", "L&"}, {"Uppercase_Letter", "Lu"},
        {"Lowercase_Letter", "Ll"}, {"Titlecase_Letter", "Lt"}, {"Modifier_Letter", "Lm"},
        {"Other_Letter", "Lo"}, {"Mark", "M"}, {"Combining_Mark", "M"}, {"Nonspacing_Mark", "Mn"},
        {"Spacing_Mark", "Mc"}, {"Enclosing_Mark", "Me"}, {"Number", "N"}, {"Decimal_Number", "Nd"},
        {"digit", "Nd"}, {"Letter_Number", "Nl"}, {"Other_Number", "No"}, {"Punctuation", "P"},
        {"punct", "P"}, {"Connector_Punctuation", "Pc"}, {"Dash_Punctuation", "Pd"},
        {"Open_Punctuation", "Ps"}, {"Close_Punctuation", "Pe"}, {"Initial_Punctuation", "Pi"},
        {"Final_Punctuation", "Pf"}, {"Other_Punctuation", "Po"}, {"Symbol", "S"},
        {"Math_Symbol", "Sm"}, {"Currency_Symbol", "Sc"}, {"Modifier_Symbol", "Sk"},
        {"Other_Symbol", "So"}, {"Separator", "Z"}, {"Space_Separator", "Zs"},
        {"Line_Separator", "Zl"}, {"Paragraph_Separator", "Zp"}, {"Other", "C"}, {"Control", "Cc"},
        {"cntrl", "Cc"}, {"Format", "Cf"}, {"Surrogate", "Cs"}, {"Private_Use", "Co"},
        {"Unassigned", "Cn"},
    };
    for (const auto& [longName, shortName] : kNames) {
        if (name == longName) return shortName;
    }
    return name;
}

// Rewrites an ECMAScript pattern into PCRE2 syntax with the same meaning where the two differ:
// white space, the dot, line anchors in multiline mode, \u and \v escapes, property names,
// identity escapes and empty classes. Everything else is shared syntax and is copied.
class Translator {
public:
    // Keeps a view of the pattern, so the pattern text must outlive the translator.
    Translator(std::string_view pattern, unsigned flags) : in_(pattern), flags_(flags) {}

    // One pass from left to right. `at_` is the next unread character, and each helper is entered
    // with its introducing character already consumed and leaves `at_` behind whatever it used up.
    // The output is moved out at the end, so a translator serves for one run.
    std::string run() {
        while (at_ < in_.size()) {
            const char c = in_[at_++];
            switch (c) {
            case '\\':
                escapeOutside();
                break;
            case '[':
                characterClass();
                break;
            case '.':
                // The plain dot is correct only because the constructor sets PCRE2_DOTALL for the
                // same flag. Otherwise the excluded characters are spelled out, since PCRE2's own
                // dot follows the newline convention the library was built with.
                if (flags_ & Regex::DotAll) {
                    out_ += '.';
                } else {
                    out_ += "[^";
                    out_ += kLineTerminators;
                    out_ += ']';
                }
                break;
            case '^':
                if (flags_ & Regex::Multiline) {
                    // The double negative reads "not preceded by a character that is no line
                    // terminator", which holds at the start of the text as well as after a
                    // terminator. In "a\nb" it matches at offsets 0 and 2.
                    out_ += "(?<![^";
                    out_ += kLineTerminators;
                    out_ += "])";
                } else {
                    out_ += '^';
                }
                break;
            case '$':
                if (flags_ & Regex::Multiline) {
                    // The mirror image of `^`: true at the end of the text and before a
                    // terminator, so at offsets 1 and 3 of "a\nb".
                    out_ += "(?![^";
                    out_ += kLineTerminators;
                    out_ += "])";
                } else {
                    out_ += '$';
                }
                break;
            default:
                out_ += c;
            }
        }
        return std::move(out_);
    }

private:
    bool unicode() const { return (flags_ & Regex::Unicode) != 0; }
    // Reads as NUL past the end, so callers can look ahead without a bounds check; no caller tests
    // for NUL itself.
    char peek(std::size_t ahead = 0) const { return at_ + ahead < in_.size() ? in_[at_ + ahead] : '\0'; }

    // An escape that means the same in and out of a class; returns false when it is not one.
    bool sharedEscape(char c, std::string& out) {
        // `c` is the character after the backslash and is already consumed. Cases that need more
        // input advance `at_` themselves; on false nothing has been written.
        switch (c) {
        case 'v':
            out += "\\x{0b}";
            return true;
        case 'u':
            unicodeEscape(out);
            return true;
        case 'x':
            // Exactly two hex digits are required. PCRE2 would also take fewer, while here \x
            // without two digits is a plain "x" and what follows is read as ordinary text.
            if (isHex(peek()) && isHex(peek(1))) {
                out += "\\x{";
                out += in_.substr(at_, 2);
                out += '}';
                at_ += 2;
            } else {
                out += 'x';
            }
            return true;
        case '0':
            // With a digit behind it the escape is octal and stays as it is: for \01 the "1" is
            // copied next and PCRE2 sees \01. A lone \0 is written in braces.
            if (!std::isdigit(static_cast<unsigned char>(peek()))) {
                out += "\\x{0}";
                return true;
            }
            out += "\\0";
            return true;
        case 'c':
            // Without a letter behind it the backslash is literal, so the output is an escaped
            // backslash and a "c"; the next character is left unread.
            if (std::isalpha(static_cast<unsigned char>(peek()))) {
                out += "\\c";
                out += in_[at_++];
            } else {
                out += "\\\\c";
            }
            return true;
        case 'p':
        case 'P':
            // Outside Unicode mode \p is just the letter "p", so \p{L} matches the text "p{L}".
            if (unicode() && peek() == '{') {
                property(c, out);
            } else {
                out += c;
            }
            return true;
        case 'd': case 'D': case 'w': case 'W': case 'f': case 'n': case 'r': case 't':
            out += '\\';
            out += c;
            return true;
        default:
            return false;
        }
    }

    // Anything else after a backslash stands for itself (letters included).
    void identityEscape(char c, std::string& out) {
        // The backslash is dropped from letters and digits because PCRE2 gives many of them a
        // meaning of their own, such as \A or \Q. Punctuation keeps it, since it may be an
        // operator. For a multi-byte character only the lead byte is written here; the caller's
        // loop copies the rest.
        if (isAsciiAlnum(c) || static_cast<unsigned char>(c) >= 0x80) {
            out += c;
        } else {
            out += '\\';
            out += c;
        }
    }

    void escapeOutside() {
        if (at_ >= in_.size()) {
            out_ += '\\';  // left for the compiler to reject
            return;
        }
        const char c = in_[at_++];
        // Spelled out because PCRE2's \s covers only ASCII white space unless Unicode properties
        // are switched on, and would miss U+00A0 or U+FEFF.
        if (c == 's' || c == 'S') {
            out_ += c == 's' ? "[" : "[^";
            out_ += kSpaceBody;
            out_ += ']';
        } else if (c == 'b' || c == 'B' || c == 'k' || (c >= '1' && c <= '9')) {
            out_ += '\\';
            out_ += c;
        } else if (!sharedEscape(c, out_)) {
            identityEscape(c, out_);
        }
    }

    // \uXXXX (a surrogate pair of two such escapes joins into one character) and, in Unicode
    // mode, \u{X...}.
    void unicodeEscape(std::string& out) {
        // Checks the digits before converting, so std::stoul cannot throw. `value` is untouched on
        // failure.
        auto fourHex = [this](std::size_t from, unsigned long& value) {
            if (from + 4 > in_.size()) return false;
            for (std::size_t k = from; k < from + 4; ++k) {
                if (!isHex(in_[k])) return false;
            }
            value = std::stoul(std::string(in_.substr(from, 4)), nullptr, 16);
            return true;
        };
        unsigned long value = 0;
        if (unicode() && peek() == '{') {
            const std::size_t close = in_.find('}', at_);
            if (close != std::string_view::npos && close > at_ + 1) {
                out += "\\x{";
                out += in_.substr(at_ + 1, close - at_ - 1);
                out += '}';
                at_ = close + 1;
                return;
            }
        }
        if (!fourHex(at_, value)) {
            out += 'u';
            return;
        }
        at_ += 4;
        unsigned long low = 0;
        if (value >= 0xD800 && value <= 0xDBFF && peek() == '\\' && peek(1) == 'u' && fourHex(at_ + 2, low) &&
            low >= 0xDC00 && low <= 0xDFFF) {
            at_ += 6;
            value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        }
        if (value >= 0xD800 && value <= 0xDFFF) value = 0xFFFD;  // a lone surrogate has no UTF-8 form
        out += hexEscape(value);
    }

    // Entered with `at_` on the opening brace; `letter` keeps the difference between \p and the
    // negated \P.
    void property(char letter, std::string& out) {
        const std::size_t close = in_.find('}', at_);
        // `at_` stays on the brace, so the rest is copied as it stands and PCRE2 rejects the
        // unclosed property.
        if (close == std::string_view::npos) {
            out += '\\';
            out += letter;
            return;
        }
        const std::string_view body = in_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        std::string name;
        const std::size_t equals = body.find('=');
        if (equals == std::string_view::npos) {
            name = shortCategory(body);
        } else {
            const std::string_view key = body.substr(0, equals);
            const std::string_view value = body.substr(equals + 1);
            if (key == "General_Category" || key == "gc") {
                name = shortCategory(value);
            } else if (key == "Script" || key == "sc") {
                // PCRE2 writes script properties with a short prefix and a colon: Script=Greek
                // becomes sc:Greek, and scx: also takes in script extensions.
                name = "sc:" + std::string(value);
            } else if (key == "Script_Extensions" || key == "scx") {
                name = "scx:" + std::string(value);
            } else {
                name = body;
            }
        }
        out += '\\';
        out += letter;
        out += '{';
        out += name;
        out += '}';
    }

    // A bare "-" before a class escape cannot start a range: keep it literal.
    static void literalDashBeforeSet(std::string& body, bool lastWasBareDash) {
        // The dash is the last byte of `body`, because the caller sets the flag only when the
        // character just before the escape was an unescaped dash. [a-\d] becomes [a\-\d].
        if (lastWasBareDash) {
            body.pop_back();
            body += "\\-";
        }
    }

    // A "-" right after a class escape cannot end a range either.
    void literalDashAfterSet(std::string& body) {
        // [\d-x] becomes [\d\-x]. A dash right before the closing bracket is literal already and
        // is left to the main loop.
        if (peek() == '-' && peek(1) != ']') {
            ++at_;
            body += "\\-";
        }
    }

    // Collects the translated members in `body`, without the brackets or the leading ^, and leaves
    // the final form to emitClass(). \S is only noted in `nonSpace`, because it cannot be written
    // as a member.
    void characterClass() {
        const bool negated = peek() == '^';
        if (negated) ++at_;
        std::string body;
        bool nonSpace = false;
        bool closed = false;
        bool bareDash = false;
        while (at_ < in_.size()) {
            const char c = in_[at_++];
            // Stores whether this character is a dash and yields the answer for the one before it.
            const bool lastWasBareDash = std::exchange(bareDash, c == '-');
            if (c == ']') {
                closed = true;
                break;
            }
            // In ECMAScript a bracket inside a class is an ordinary character, but PCRE2 would
            // read [:alpha:] as a POSIX class, so it is escaped.
            if (c == '[') {
                body += "\\[";
                continue;
            }
            if (c != '\\' || at_ >= in_.size()) {
                body += c;
                continue;
            }
            const char e = in_[at_++];
            if (e == 's' || e == 'S' || e == 'd' || e == 'D' || e == 'w' || e == 'W' ||
                ((e == 'p' || e == 'P') && unicode() && peek() == '{')) {
                literalDashBeforeSet(body, lastWasBareDash);
                if (e == 's') {
                    body += kSpaceBody;
                } else if (e == 'S') {
                    nonSpace = true;
                } else {
                    sharedEscape(e, body);
                }
                literalDashAfterSet(body);
            } else if (e == 'b') {
                body += "\\x{08}";
            } else if (e == '-') {
                body += "\\-";
            } else if (e >= '1' && e <= '9') {
                body += '\\';
                body += e;
            } else if (!sharedEscape(e, body)) {
                identityEscape(e, body);
            }
        }
        // The scan has reached the end of the pattern, so the lone bracket is the last thing
        // written and compilation fails on it.
        if (!closed) {
            out_ += '[';  // unterminated: left for the compiler to reject
            return;
        }
        emitClass(body, negated, nonSpace);
    }

    // \S inside a class has no PCRE2 class form once \s is spelled out, so such a class
    // becomes an alternation (or a look-ahead when negated).
    void emitClass(const std::string& body, bool negated, bool nonSpace) {
        const std::string space = "[" + std::string(kSpaceBody) + "]";
        if (!nonSpace) {
            // PCRE2 takes a "]" straight after the opening bracket as a member, so empty classes
            // need another form. [^] matches any character, line terminators included, and []
            // becomes a look-ahead that always fails.
            if (body.empty()) {
                out_ += negated ? "[\\x{0}-\\x{10ffff}]" : "(?:(?!))";
            } else {
                out_ += negated ? "[^" : "[";
                out_ += body;
                out_ += ']';
            }
        } else if (!negated) {
            // [\Sa] matches a character that is not white space, or one of the listed members. The
            // group keeps a following quantifier applied to the whole alternation.
            out_ += "(?:[^" + std::string(kSpaceBody) + "]";
            if (!body.empty()) out_ += "|[" + body + "]";
            out_ += ')';
        } else {
            // Outside both \S and the members means white space that is not a member: [^\S\n]
            // becomes a look-ahead refusing \n, then one white space character.
            out_ += "(?:";
            if (!body.empty()) out_ += "(?![" + body + "])";
            out_ += space + ")";
        }
    }

    std::string_view in_;
    unsigned flags_;
    std::size_t at_ = 0;
    std::string out_;
};

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    // A negative result means there is no usable message, so the number itself is reported.
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

// Length of the character at `at`, one byte when it is not a valid lead byte.
std::size_t characterLength(std::string_view text, std::size_t at) {
    // Counts only continuation bytes that are really there, so broken UTF-8 cannot carry the
    // position past the end or over the next character: E2 82 AC gives 3, E2 followed by "A" gives
    // 1.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t valid = 1;
    while (valid < length && at + valid < text.size() && (static_cast<unsigned char>(text[at + valid]) & 0xC0) == 0x80) {
        ++valid;
    }
    return valid;
}

}  // namespace

// Owns the compiled code and frees it with the last shared pointer to it.
struct Regex::Compiled {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
};

// None both for an index the pattern does not have and for a group that took no part in the match.
// text() below turns both into empty text, so use group() to tell an unset group from one that
// matched nothing.
std::optional<std::string_view> RegexMatch::group(std::size_t index) const {
    if (index >= groups_.size()) return std::nullopt;
    return groups_[index];
}

std::string_view RegexMatch::text(std::size_t index) const {
    return group(index).value_or(std::string_view{});
}

// Throws std::invalid_argument, quoting the pattern as it was given rather than its translation.
// The unset-backreference option makes a reference to a group that has not matched succeed as
// empty, as ECMAScript does.
Regex::Regex(std::string_view pattern, unsigned flags) {
    const std::string translated = Translator(pattern, flags).run();
    // Invalid UTF-8 in a subject never matches a character but cannot fail the match.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF;
    if (flags & IgnoreCase) options |= PCRE2_CASELESS;
    if (flags & DotAll) options |= PCRE2_DOTALL;
    // PCRE2's plain `$` also matches before a final newline; this option limits it to the very end
    // of the text. In multiline mode the translator has replaced `$`, so the option is not needed.
    if (!(flags & Multiline)) options |= PCRE2_DOLLAR_ENDONLY;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), options,
                                     &error, &offset, nullptr);
    if (code == nullptr) {
        throw std::invalid_argument("Invalid regular expression /" + std::string(pattern) + "/: " + errorText(error));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter serves
    // The code is handed to its owner only after compilation succeeded; from here on it is freed
    // automatically.
    auto compiled = std::make_shared<Compiled>();
    compiled->code.reset(code);
    compiled_ = std::move(compiled);
}

bool Regex::test(std::string_view subject) const {
    return search(subject).has_value();
}

// A `from` equal to the subject's size is allowed, since an empty match can still be found at the
// end. The match data is made anew for each call, so searches share only the compiled code.
std::optional<RegexMatch> Regex::search(std::string_view subject, std::size_t from) const {
    if (from > subject.size()) return std::nullopt;
    pcre2_code* code = compiled_->code.get();
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!data) throw std::bad_alloc();
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    // The whole subject is passed with a start offset rather than cut at `from`, so that
    // look-behinds, \b and ^ still see the text before it.
    int rc = pcre2_match(code, bytes, subject.size(), from, 0, data.get(), nullptr);
    // A pattern can outgrow the small stack of the JIT code; the interpreter then repeats the same
    // match from the start.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        rc = pcre2_match(code, bytes, subject.size(), from, PCRE2_NO_JIT, data.get(), nullptr);
    }
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // No match has been handled above, so this is a real failure, such as a match limit being hit.
    // It also reaches callers of test(), searchAll() and replace().
    if (rc < 0) throw std::runtime_error("Regular expression match failed: " + errorText(rc));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const uint32_t pairs = pcre2_get_ovector_count(data.get());
    RegexMatch match;
    match.start_ = ovector[0];
    match.end_ = ovector[1];
    match.groups_.reserve(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
        // `rc` is one more than the highest group that was set, so later pairs count as unset. A
        // group skipped in between is marked PCRE2_UNSET. Both keep their place as an empty
        // optional, so indexes still equal group numbers.
        if (static_cast<int>(i) >= rc || ovector[2 * i] == PCRE2_UNSET) {
            match.groups_.emplace_back(std::nullopt);
        } else {
            match.groups_.emplace_back(subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]));
        }
    }
    return match;
}

// Matches come in order and do not overlap. For a* on "baa" they are the empty one at 0, "aa" at 1
// to 3, and the empty one at 3.
std::vector<RegexMatch> Regex::searchAll(std::string_view subject) const {
    std::vector<RegexMatch> matches;
    std::size_t from = 0;
    while (from <= subject.size()) {
        auto match = search(subject, from);
        if (!match) break;
        from = match->end();
        // After an empty match the next search starts one character later, as lastIndex does.
        if (match->start() == match->end()) {
            // An empty match at the very end is still reported, but there is no character left to
            // step over.
            if (from >= subject.size()) {
                matches.push_back(std::move(*match));
                break;
            }
            // A whole character is skipped, not a byte, so the next search does not start inside a
            // UTF-8 sequence.
            from += characterLength(subject, from);
        }
        matches.push_back(std::move(*match));
    }
    return matches;
}

namespace {

// ECMAScript GetSubstitution: $$, $&, $`, $' and $n / $nn (two digits when that group exists).
void substitute(std::string& out, std::string_view replacement, const RegexMatch& match, std::string_view subject) {
    // The numbers tested below must be less than this count, and at least 1, because $0 is no
    // reference.
    const std::size_t groups = match.groupCount();
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        // A "$" that ends the replacement stands for itself.
        if (c != '$' || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        const char next = replacement[i + 1];
        if (next == '$') {
            out += '$';
            ++i;
        } else if (next == '&') {
            out += match.text();
            ++i;
        } else if (next == '`') {
            out += subject.substr(0, match.start());
            ++i;
        } else if (next == '\'') {
            out += subject.substr(match.end());
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(next))) {
            const std::size_t one = static_cast<std::size_t>(next - '0');
            std::size_t two = groups;  // out of range unless a second digit follows
            if (i + 2 < replacement.size() && std::isdigit(static_cast<unsigned char>(replacement[i + 2]))) {
                two = one * 10 + static_cast<std::size_t>(replacement[i + 2] - '0');
            }
            // The two-digit reading wins if it is in range. With a count of 3, $12 is group 1
            // followed by a "2", while $02 is group 2. A group that is unset inserts nothing.
            if (two >= 1 && two < groups) {
                out += match.text(two);
                i += 2;
            } else if (one >= 1 && one < groups) {
                out += match.text(one);
                i += 1;
            } else {
                // Only the "$" is written; the digit stays unread and is copied in the next round,
                // so $0 comes out unchanged.
                out += '$';
            }
        } else {
            out += '$';
        }
    }
}

}  // namespace

// Without `global` at most the first match is replaced. With no match at all the result is a copy
// of the subject.
std::string Regex::replace(std::string_view subject, std::string_view replacement, bool global) const {
    std::vector<RegexMatch> matches;
    if (global) {
        matches = searchAll(subject);
    } else if (auto first = search(subject)) {
        matches.push_back(std::move(*first));
    }
    std::string out;
    out.reserve(subject.size());
    std::size_t copied = 0;
    for (const auto& match : matches) {
        // `copied` marks the end of the subject text already dealt with: the gap before each match
        // is copied, then its replacement, and the tail after the loop. The $ forms are expanded
        // against the original subject, not the output so far.
        out += subject.substr(copied, match.start() - copied);
        substitute(out, replacement, match, subject);
        copied = match.end();
    }
    out += subject.substr(copied);
    return out;
}

}  // namespace zuno
