#pragma once

// Regular expressions written in ECMAScript syntax and semantics, compiled with PCRE2 (UTF,
// JIT). As in ECMAScript, \d, \w and \b are ASCII-only (with or without the Unicode flag) while
// \s matches Unicode white space, "." does not match line terminators, "$" matches only at the
// very end unless Multiline, and case-insensitive matching folds case across all of Unicode.
// The Unicode flag enables \u{...} and property escapes (\p{L}, \p{Letter},
// \p{Script=Latin}). Subjects may hold malformed UTF-8: such bytes never match a character but
// do not fail the search. A compiled Regex is immutable and cheap to share; match data is per
// call. Patterns come from the program, never from outside input.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuno {

class RegexMatch {
public:
    // Byte offsets into the subject of the whole match.
    std::size_t start() const noexcept { return start_; }
    std::size_t end() const noexcept { return end_; }
    // Group 0 is the whole match; a group that did not take part is absent.
    std::optional<std::string_view> group(std::size_t index) const;
    // The group's text, or empty when it did not take part.
    std::string_view text(std::size_t index = 0) const;
    std::size_t groupCount() const noexcept { return groups_.size(); }

private:
    friend class Regex;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::vector<std::optional<std::string_view>> groups_;
};

class Regex {
public:
    enum Flags : unsigned {
        None = 0,
        IgnoreCase = 1u << 0,  // ECMAScript "i"
        Unicode = 1u << 1,     // ECMAScript "u": Unicode classes and properties
        Multiline = 1u << 2,   // ECMAScript "m"
        DotAll = 1u << 3,      // ECMAScript "s"
    };

    // Raises std::invalid_argument when the pattern does not compile.
    explicit Regex(std::string_view pattern, unsigned flags = None);

    // True when the pattern matches anywhere in the subject (ECMAScript test()).
    bool test(std::string_view subject) const;
    // The first match at or after byte offset `from`; "^" still anchors at the subject start.
    // Raises std::runtime_error if the engine gives up (a match or memory limit).
    std::optional<RegexMatch> search(std::string_view subject, std::size_t from = 0) const;
    // Every non-overlapping match, left to right.
    std::vector<RegexMatch> searchAll(std::string_view subject) const;
    // ECMAScript replace(): only the first match, or every match with `global`. The
    // replacement understands $1..$99, $& and $$.
    std::string replace(std::string_view subject, std::string_view replacement, bool global = false) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace zuno
