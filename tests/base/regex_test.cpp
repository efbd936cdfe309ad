/*
 * Checks that `Regex`, which runs on PCRE2, behaves as an ECMAScript regular expression would.
 * Most tests are tables: a row gives a pattern, a subject and the expected text, and a loop
 * compiles the pattern and compares the outcome of `search` or `replace`. Subjects are UTF-8 and
 * offsets count bytes in the whole subject. A pattern is compiled once in the constructor, which
 * throws when it is invalid, and the object can then be searched repeatedly.
 */
#include "base/regex.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

struct MatchCase {
    const char* name;
    std::string pattern;
    unsigned flags;
    std::string subject;
    std::optional<std::string> expected;  // the first match, or none
};

// Runs `search` and `test` on each row, since both must agree on whether there is a match.
void expectFirstMatches(const std::vector<MatchCase>& cases) {
    for (const auto& c : cases) {
        const Regex regex(c.pattern, c.flags);
        const auto match = regex.search(c.subject);
        if (!c.expected) {
            // The streamed message is evaluated only when the check fails, that is when a match
            // exists, so reading `match->text()` does not touch an empty optional.
            EXPECT_FALSE(match.has_value()) << c.name << ": matched \"" << match->text() << "\"";
            EXPECT_FALSE(regex.test(c.subject)) << c.name;
        } else {
            // Stops at the first row that should match but does not, because the next line reads
            // the match. ASSERT leaves this helper, so later rows of the same table are not run.
            ASSERT_TRUE(match.has_value()) << c.name;
            EXPECT_EQ(match->text(), *c.expected) << c.name;
            EXPECT_TRUE(regex.test(c.subject)) << c.name;
        }
    }
}

constexpr unsigned I = Regex::IgnoreCase;
constexpr unsigned U = Regex::Unicode;
constexpr unsigned M = Regex::Multiline;
constexpr unsigned S = Regex::DotAll;

// Where ECMAScript and PCRE2 differ, the script's meaning wins.
TEST(Regex, FollowsScriptSemantics) {
    // Many rows pin down a point where PCRE2 by default acts differently: `$` would also match
    // before a final line feed, `[]` would take the bracket as a literal, and a reference to an
    // unset group would fail. For `\bcaf\b` on "café", é is no word character, so a boundary falls
    // right after the f. Literals such as "\x80" "b" are split because a C++ hex escape takes in
    // all hex digits that follow, and b is one.
    expectFirstMatches({
        {"\\d is ASCII only", "\\d", Regex::None, "\xD9\xA3", std::nullopt},
        {"\\d stays ASCII with the Unicode flag", "\\d+", U, "\xD9\xA3" "42", "42"},
        {"\\w is ASCII only", "\\w+", U, "caf\xC3\xA9", "caf"},
        {"\\b sees accented letters as non-word", "\\bcaf\\b", Regex::None, "caf\xC3\xA9", "caf"},
        {"\\s matches ideographic space", "a\\sb", Regex::None, "a\xE3\x80\x80" "b", "a\xE3\x80\x80" "b"},
        {"\\s matches the byte order mark", "a\\s+b", Regex::None, "a\xEF\xBB\xBF\xC2\xA0" "b",
         "a\xEF\xBB\xBF\xC2\xA0" "b"},
        {"\\s leaves out next-line", "a\\sb", Regex::None, "a\xC2\x85" "b", std::nullopt},
        {"\\s leaves out zero-width space", "a\\sb", Regex::None, "a\xE2\x80\x8B" "b", std::nullopt},
        {"\\s inside a class", "[\\s.]+", Regex::None, "x \xE2\x80\xA8.y", " \xE2\x80\xA8."},
        {"\\S skips Unicode space", "\\S+", Regex::None, "\xE3\x80\x80" "ab\xE3\x80\x80", "ab"},
        {"\\S inside a class", "[\\S\\s]+", Regex::None, "a\nb", "a\nb"},
        {"\\S inside a negated class", "[^\\S\\n]+", Regex::None, "x\n \xE3\x80\x80y", " \xE3\x80\x80"},
        {"dash after a class escape is literal", "[\\s-x]+", Regex::None, "a- xb", "- x"},
        {"dash after \\d is literal", "[\\d-z]+", Regex::None, "a1-zb", "1-z"},
        {"dot stops at line feed", "a.b", Regex::None, "a\nb", std::nullopt},
        {"dot stops at line separator", "a.b", Regex::None, "a\xE2\x80\xA8" "b", std::nullopt},
        {"dot takes vertical tab", "a.b", Regex::None, "a\vb", "a\vb"},
        {"dot takes everything with DotAll", "a.b", S, "a\rb", "a\rb"},
        {"dollar only at the very end", "abc$", Regex::None, "abc\n", std::nullopt},
        {"multiline anchors at CR LF", "^b$", M, "a\r\nb\r\nc", "b"},
        {"multiline anchors at line separator", "^b", M, "a\xE2\x80\xA8" "b", "b"},
        {"caret without multiline", "^b", Regex::None, "a\nb", std::nullopt},
        {"caseless Cyrillic", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", I,
         "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"},
        {"caseless Greek", "\xCF\x83", I, "\xCE\xA3", "\xCE\xA3"},
        {"caseless accented Latin", "\xC3\xA4", I, "\xC3\x84", "\xC3\x84"},
        {"\\u escape", "\\u0041\\u00e9", Regex::None, "A\xC3\xA9", "A\xC3\xA9"},
        {"\\u surrogate pair", "\\uD83D\\uDE00", Regex::None, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\\u braces with the Unicode flag", "\\u{1F600}", U, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\\x escape", "\\x41", Regex::None, "A", "A"},
        {"\\v is vertical tab only", "\\v", Regex::None, "\n", std::nullopt},
        {"identity escapes", "a\\/b\\-c\\Q", Regex::None, "a/b-cQ", "a/b-cQ"},
        {"empty class never matches", "a[]", Regex::None, "a", std::nullopt},
        {"negated empty class matches anything", "a[^]", Regex::None, "a\n", "a\n"},
        {"unset backreference matches empty", "(a)?b\\1", Regex::None, "b", "b"},
        {"letter property", "\\p{L}+", U, "1\xCE\xA9mega2", "\xCE\xA9mega"},
        {"long category name", "\\p{Letter}+", U, "1\xCE\xA9mega2", "\xCE\xA9mega"},
        {"category with key", "\\p{gc=Lu}", U, "ab\xD0\x96", "\xD0\x96"},
        {"script property", "\\p{Script=Latin}+", U, "\xD0\x96xy", "xy"},
        {"negated property in a class", "[^\\p{L}\\p{N}]+", U, "a1 \xE2\x80\x94 b", " \xE2\x80\x94 "},
        {"invalid UTF-8 in the subject", "b+", Regex::None, "a\xFF" "bb\xC3", "bb"},
    });
}

// Patterns as other modules write them: request gate, playlist parser, title rules.
TEST(Regex, RealPatterns) {
    // Checks only the shape of the date, not its values: day and month may be any three letters,
    // but the zone must be GMT.
    const std::string httpDate = "^[A-Za-z]{3}, \\d{2} [A-Za-z]{3} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT$";
    // The leading group consumes one separator, so the match includes it: " s01.e02" begins with
    // the space. The final lookahead refuses five digits, since after any one to four digits of
    // 12345 another digit follows.
    const std::string episode = "(?:^|[^A-Za-z0-9])S(\\d{1,2})[\\s._-]{0,3}E(\\d{1,4})(?![0-9])";
    // The opening group needs the text start or a separator, which becomes part of the match, as
    // in "(Saison 3 épisode 12". The Cyrillic and accented words are spelled with a capital and
    // rely on caseless matching beyond ASCII to find lower-case text.
    const std::string worded =
        "(?:^|[\\s._|([-])(?:Season|Saison|Staffel|Temporada|Stagione|\xD0\xA1\xD0\xB5\xD0\xB7\xD0\xBE\xD0\xBD|T)"
        "[\\s._]*(\\d{1,2})[\\s._,:-]*(?:Episode|\xC3\x89pisode|Episodio|Folge|"
        "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F|\xD0\xAD\xD0\xBF\xD0\xB8\xD0\xB7\xD0\xBE\xD0\xB4|Ep\\.?|E)"
        "[\\s._]*(\\d{1,4})(?![0-9])";
    const std::string seriesGroup = "(?:^|[^a-z])(?:series|\xD1\x81\xD0\xB5\xD1\x80\xD0\xB8\xD0\xB0\xD0\xBB)";
    // The lookahead is repeated before each character, so a run ends at the first Latin letter.
    // Accented Latin letters are excluded as well: "Amélie" is skipped whole and the Cyrillic word
    // after it is found.
    const std::string otherScript =
        "(?:(?!\\p{Script=Latin})\\p{L})(?:(?!\\p{Script=Latin})[\\p{L}\\p{M}])*";
    expectFirstMatches({
        {"seconds", "^-?\\d+$", Regex::None, "120", "120"},
        {"seconds with a trailing newline", "^-?\\d+$", Regex::None, "120\n", std::nullopt},
        {"HTTP date", httpDate, Regex::None, "Wed, 21 Oct 2015 07:28:00 GMT", "Wed, 21 Oct 2015 07:28:00 GMT"},
        {"HTTP date with a zone", httpDate, Regex::None, "Wed, 21 Oct 2015 07:28:00 CET", std::nullopt},
        {"episode marker", episode, I, "Show Name s01.e02 FHD", " s01.e02"},
        {"episode number too long", episode, I, "Show S01E12345", std::nullopt},
        {"episode marker inside a word", episode, I, "ShowS01E02", std::nullopt},
        {"worded Cyrillic episode", worded, I,
         "\xD0\x98\xD0\xBD\xD1\x82\xD0\xB5\xD1\x80\xD0\xBD\xD1\x8B \xD1\x81\xD0\xB5\xD0\xB7\xD0\xBE\xD0\xBD 2 "
         "\xD1\x81\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F 5",
         " \xD1\x81\xD0\xB5\xD0\xB7\xD0\xBE\xD0\xBD 2 \xD1\x81\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F 5"},
        {"worded French episode", worded, I, "Show (Saison 3 \xC3\xA9pisode 12)", "(Saison 3 \xC3\xA9pisode 12"},
        {"series group", seriesGroup, I, "TV SERIES", " SERIES"},
        {"Cyrillic series group", seriesGroup, I, "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD0\xB0\xD0\xBB\xD1\x8B",
         "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD0\xB0\xD0\xBB"},
        {"series inside a word", seriesGroup, I, "MINISERIES", std::nullopt},
        {"other script", otherScript, U, "Am\xC3\xA9lie \xD0\x90\xD0\xBC\xD0\xB5\xD0\xBB\xD0\xB8",
         "\xD0\x90\xD0\xBC\xD0\xB5\xD0\xBB\xD0\xB8"},
    });

    const Regex episodeRegex(episode, I);
    const auto match = episodeRegex.search("Show S1 E07");
    ASSERT_TRUE(match);
    // Groups keep their text as written, so "07" retains its zero. The match starts at 4, the
    // space before S1, because the leading separator belongs to it.
    EXPECT_EQ(match->text(1), "1");
    EXPECT_EQ(match->text(2), "07");
    EXPECT_EQ(match->start(), 4u);
}

TEST(Regex, RealReplacements) {
    struct Row {
        const char* name;
        std::string pattern;
        unsigned flags;
        std::string subject;
        std::string expected;
    };
    // The prefix pattern repeats as one match: "|FR| ", "[4K] " and "EN: " go together and leave
    // "Title". The index pattern removes "01. " but keeps "2001 Space", since a number without a
    // leading zero needs a mark such as a dot, a bracket or a spaced dash after it. In the last
    // row the lookahead checks the following space without consuming it, so that space stays for
    // the next match: " hd" and " h265" go, and "Film x" remains.
    const std::vector<Row> rows = {
        {"provider prefixes", "^\\s*(?:\\|[^|]{1,12}\\|\\s*|\\[[^\\]]{1,20}\\]\\s*|[A-Z]{2,3}\\s*[:|-]\\s+)+",
         Regex::None, "|FR| [4K] EN: Title", "Title"},
        {"quality suffix",
         "\\s*(?:\\[|\\()?\\b(?:4k|uhd|fhd|hd|sd|1080p|720p|2160p|bluray|web-dl|hevc|x265|x264|multi-?sub|multi)"
         "\\b(?:\\]|\\))?\\s*$",
         I, "Movie (1080P) ", "Movie"},
        {"edge separators with dashes",
         "^[\\s\\-\xE2\x80\x93\xE2\x80\x94:|\xE2\x80\xA2\xC2\xBB/,\xD8\x8C;_]+|"
         "[\\s\\-\xE2\x80\x93\xE2\x80\x94:|\xE2\x80\xA2\xC2\xBB/,\xD8\x8C;_]+$",
         Regex::None, " \xE2\x80\x93 Title \xE2\x80\x94", "Title"},
        {"leading index before a letter",
         "^\\s*(?:0\\d{1,3}(?:\\s*[-._:)|]\\s*|\\s+)|\\d{1,4}(?:\\s*[._)|]|\\s+-|_)\\s*)(?=\\p{L})", U,
         "01. \xD0\xA2\xD0\xB8\xD1\x82\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xBA", "\xD0\xA2\xD0\xB8\xD1\x82\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xBA"},
        {"a year is no index", "^\\s*(?:0\\d{1,3}(?:\\s*[-._:)|]\\s*|\\s+)|\\d{1,4}(?:\\s*[._)|]|\\s+-|_)\\s*)(?=\\p{L})",
         U, "2001 Space", "2001 Space"},
        {"quality tag between spaces", "\\s(?:4K|UHD|FHD|HD|SD|HEVC|H\\.?265|MULTI(?:-?SUB)?|VOSTFR|DUAL)(?=\\s|$)", I,
         "Film hd x h265", "Film x"},
    };
    for (const auto& row : rows) {
        // Global replacement matters for the edge separators, where the start and the end of the
        // text are two separate matches.
        EXPECT_EQ(Regex(row.pattern, row.flags).replace(row.subject, "", true), row.expected) << row.name;
    }
}

TEST(Regex, ReplaceFollowsScriptSubstitution) {
    struct Row {
        const char* name;
        std::string pattern;
        std::string subject;
        std::string replacement;
        bool global;
        std::string expected;
    };
    // A `$` that names no group stays literal. Two digits are tried first: with one group, `$10`
    // means group 1 followed by 0 and gives "ab0c", while with twelve groups `$12$1` gives "la".
    // For an empty match the search must step over a whole character, so the two bytes of é stay
    // together and "éa" becomes "-é-a-".
    const std::vector<Row> rows = {
        {"groups swapped", "(\\w+) (\\w+)", "John Smith", "$2, $1", false, "Smith, John"},
        {"dollar, match, before, after", "b", "abc", "[$$|$&|$`|$']", false, "a[$|b|a|c]c"},
        {"$0 is literal", "b", "abc", "$0", false, "a$0c"},
        {"group beyond the count is literal", "(b)", "abc", "$2", false, "a$2c"},
        {"two digits fall back to one", "(b)", "abc", "$10", false, "ab0c"},
        {"leading zero", "(b)", "abc", "$01", false, "abc"},
        {"twelfth group", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "abcdefghijkl", "$12$1", false, "la"},
        {"unset group is empty", "(x)?b", "abc", "[$1]", false, "a[]c"},
        {"trailing dollar", "b", "abc", "$", false, "a$c"},
        {"first only", "a", "banana", "o", false, "bonana"},
        {"global", "a", "banana", "o", true, "bonono"},
        {"empty matches step over characters", "x*", "\xC3\xA9" "a", "-", true, "-\xC3\xA9-a-"},
        {"no match keeps the text", "z", "abc", "-", true, "abc"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Regex(row.pattern).replace(row.subject, row.replacement, row.global), row.expected) << row.name;
    }
}

TEST(Regex, SearchFromOffsetAndGroups) {
    const Regex digits("\\d+");
    // Offset 2 is the b in "a1b22". The reported positions 3 and 5 count from the start of the
    // subject, not from the offset, and the end is exclusive.
    const auto later = digits.search("a1b22", 2);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->start(), 3u);
    EXPECT_EQ(later->end(), 5u);
    // An offset past the end, here 6 in a text of 5 bytes, means no match and is not an error.
    EXPECT_FALSE(digits.search("a1b22", 6));
    EXPECT_FALSE(Regex("^b").search("ab", 1)) << "^ anchors at the subject start, not at the offset";

    std::vector<std::string> all;
    for (const auto& m : digits.searchAll("a1b22c333")) all.emplace_back(m.text());
    EXPECT_EQ(all, (std::vector<std::string>{"1", "22", "333"}));

    // The `Regex` is a temporary destroyed at the end of this statement, so a match must stay
    // usable without it.
    const auto match = Regex("(a)|(b)").search("b");
    ASSERT_TRUE(match);
    // The count includes the whole match as group 0. Group 1 took no part, so `group(1)` is
    // nullopt while `text(1)` gives an empty string; use `group` where that difference matters. An
    // index beyond the count, such as 9, also gives nullopt.
    EXPECT_EQ(match->groupCount(), 3u);
    EXPECT_FALSE(match->group(1).has_value());
    EXPECT_EQ(match->text(1), "");
    EXPECT_EQ(match->group(2), "b");
    EXPECT_FALSE(match->group(9).has_value());

    // The value runs up to the closing quote, so the comma in "X, Y" does not split it. Spaces
    // around the equals sign are allowed, as in the third attribute.
    const auto attributes = Regex("([A-Za-z0-9_-]+)\\s*=\\s*\"([^\"]*)\"")
                                .searchAll("tvg-id=\"a.b\" tvg-name=\"X, Y\" group-title = \"News\"");
    // Must stop the test on a wrong count, because the lines below index the vector directly.
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[1].text(1), "tvg-name");
    EXPECT_EQ(attributes[1].text(2), "X, Y");
    EXPECT_EQ(attributes[2].text(1), "group-title");
}

TEST(Regex, RejectsPatternsThatDoNotCompile) {
    // In order: an unclosed group, an unclosed class, a quantifier whose bounds are reversed, a
    // quantifier with nothing to repeat, and a single trailing backslash.
    for (const char* pattern : {"(", "[a", "a{2,1}", "*a", "\\"}) {
        // The braces matter: `Regex(pattern)` as a statement would declare a variable called
        // `pattern` instead of compiling the text.
        EXPECT_THROW(Regex{pattern}, std::invalid_argument) << pattern;
    }
}

}  // namespace
}  // namespace zuno
