#include "base/text.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zuno::text {
namespace {

// The three UTF-8 bytes of the replacement character U+FFFD.
const std::string kFffd = "\xEF\xBF\xBD";

// One table row. The name only labels a failure; the texts are std::string so that a row can hold
// a NUL byte when it is built with an explicit length.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// Each malformed sequence reads as one U+FFFD per maximal subpart.
const std::vector<Case> kSanitizeCases = {
    {"valid text unchanged", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"lone continuation byte", "a\x80z", "a" + kFffd + "z"},
    {"never-valid lead bytes", "\xC0\xC1\xF5\xFF", kFffd + kFffd + kFffd + kFffd},
    {"overlong two bytes", "\xC0\xAF", kFffd + kFffd},
    {"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
    {"encoded surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
    {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
    {"truncated before ASCII", "\xE2\x82" "A", kFffd + "A"},
    {"truncated at the end", "x\xF0\x9F\x98", "x" + kFffd},
    {"maximal subparts in a row",
     "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
    {"embedded NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
};

TEST(Text, SanitizeReplacesEachMaximalSubpart) {
    for (const auto& c : kSanitizeCases) {
        EXPECT_EQ(sanitizeUtf8(c.input), c.expected) << c.name;
        // Sanitizing leaves valid text as it is, so a row whose input equals its expected text is
        // a valid one, and the table needs no separate column for this.
        EXPECT_EQ(isValidUtf8(c.input), c.input == c.expected) << c.name;
    }
}

// The validity check, the ASCII test and the UTF-16 count skip ASCII eight bytes at a time:
// faults hide next to those blocks, so random texts mixing ASCII runs with multi-byte and broken
// sequences, short ones and long valid ones, check them against decoding.
TEST(Text, FastPathsAgreeWithDecodingAroundAsciiBlocks) {
    const std::string pieces[] = {"abcdefgh", "x", "\xC3\xA9", "\xE2\x80\x93", "\xF0\x9F\x98\x80", "\xC0\xAF",
                                  "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"};
    constexpr std::size_t validPieces = 5;  // the first ones
    std::uint32_t state = 12345;
    for (int round = 0; round < 20000; ++round) {
        const bool longValid = round % 4 == 0;
        std::string text;
        for (int part = 0; part < (longValid ? 600 : 6); ++part) {
            state = state * 1664525u + 1013904223u;
            text += pieces[(state >> 16) % (longValid ? validPieces : std::size(pieces))];
        }
        const std::string repaired = sanitizeUtf8PerCharacter(text);
        ASSERT_EQ(sanitizeUtf8(text), repaired) << text;
        ASSERT_EQ(isValidUtf8(text), repaired == text) << text;
        ASSERT_EQ(utf16Length(text), toUtf16(text).size()) << text;
        ASSERT_EQ(isAscii(text), toUtf16(text).size() == text.size() && isValidUtf8(text)) << text;
    }
}

// The stream decoder copies valid stretches whole and decodes only around what is broken or cut
// short: long random texts, cut into pieces of random sizes (so cuts land inside characters and
// inside broken sequences alike), decode as the per-character repair of the whole text does.
TEST(Text, StreamDecoderMatchesPerCharacterRepairAtRandomCuts) {
    const std::string pieces[] = {"abcdefghijklmnop", "x", "\xC3\xA9", "\xE2\x80\x93", "\xF0\x9F\x98\x80",
                                  "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xF0\x9F\x98",
                                  "\x80", "\xFF", "\xC3"};
    std::uint32_t state = 987654321;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::uint32_t parts = 1 + next(40);
        for (std::uint32_t part = 0; part < parts; ++part) text += pieces[next(std::size(pieces))];
        Utf8StreamDecoder decoder;
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = std::min<std::size_t>(text.size() - at, next(12));
            out += decoder.feedView(std::string_view(text).substr(at, length));
            at += length;
        }
        out += decoder.finish();
        ASSERT_EQ(out, sanitizeUtf8PerCharacter(text)) << text;
    }
}

TEST(Text, StreamDecoderMatchesWholeDecodingAtEverySplit) {
    for (const auto& c : kSanitizeCases) {
        // The two cut points cover every way to make three pieces, empty ones included. A 3-byte
        // input gives 10 splits, and a sequence may be cut twice, as in F0 | 9F | 98 80.
        for (std::size_t first = 0; first <= c.input.size(); ++first) {
            for (std::size_t second = first; second <= c.input.size(); ++second) {
                Utf8StreamDecoder decoder;
                std::string out = decoder.feed(std::string_view(c.input).substr(0, first));
                out += decoder.feed(std::string_view(c.input).substr(first, second - first));
                out += decoder.feed(std::string_view(c.input).substr(second));
                out += decoder.finish();
                EXPECT_EQ(out, c.expected) << c.name << " split at " << first << "," << second;
            }
        }
    }
}

TEST(Text, StreamDecoderHoldsOnlyWhatCanStillComplete) {
    Utf8StreamDecoder decoder;
    EXPECT_EQ(decoder.feed("a\xFF"), "a" + kFffd);     // can never complete: replaced at once
    EXPECT_EQ(decoder.feed("b\xF0\x9F"), "b");          // could complete: held back
    EXPECT_EQ(decoder.feed("\x98"), "");
    EXPECT_EQ(decoder.feed("\x80!"), "\xF0\x9F\x98\x80!");
    EXPECT_EQ(decoder.feed("\xE2\x82"), "");
    EXPECT_EQ(decoder.feed("Z"), kFffd + "Z");          // the held prefix broke off
    EXPECT_EQ(decoder.feed("\xC3"), "");
    // The held C3 can no longer be completed once the input ends, so it becomes one replacement
    // character. The second finish() returns nothing, which shows that the first cleared the held
    // bytes.
    EXPECT_EQ(decoder.finish(), kFffd);
    EXPECT_EQ(decoder.finish(), "");
}

TEST(Text, Utf16Conversion) {
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the high surrogate 0xD83D
    // and its lower ten, 0x200, give the low one 0xDE00.
    EXPECT_EQ(toUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(toUtf16("\xE2\x82"), std::u16string(1, 0xFFFD));
    EXPECT_EQ(toUtf8(std::u16string{u'a', 0xD83D, 0xDE00}), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(toUtf8(std::u16string{0xD800, u'x'}), kFffd + "x");         // unpaired high
    EXPECT_EQ(toUtf8(std::u16string{u'x', 0xDC00}), "x" + kFffd);         // unpaired low
    EXPECT_EQ(toUtf8(std::u16string{0xDE00, 0xD83D}), kFffd + kFffd);     // reversed pair
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("a\xC3\xA9\xE2\x82\xAC"), 3u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x98"), 1u);  // one replacement character

    // Limits count UTF-16 units, but the result is cut between whole characters. Three units would
    // split the surrogate pair, so the prefix stops after two; four take the pair in, and nine
    // exceed the text's five units and return all of it.
    const std::string mixed = "a\xC3\xA9\xF0\x9F\x98\x80z";  // units: a, é, high, low, z
    const std::vector<std::pair<std::size_t, std::string>> prefixes = {
        {0, ""}, {2, "a\xC3\xA9"}, {3, "a\xC3\xA9"}, {4, "a\xC3\xA9\xF0\x9F\x98\x80"}, {9, mixed},
    };
    for (const auto& [units, expected] : prefixes) EXPECT_EQ(utf16Prefix(mixed, units), expected) << units;
}

TEST(Text, CaseMapping) {
    const std::vector<Case> lower = {
        {"ASCII", "Hello WORLD 42", "hello world 42"},
        {"Cyrillic", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2 \xD0\x81",
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91"},
        {"Greek final sigma", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
        {"Greek sigma inside a word", "\xCE\xA3\xCE\x91\xCE\xA3.", "\xCF\x83\xCE\xB1\xCF\x82."},
        {"lone sigma is not final", "\xCE\xA3", "\xCF\x83"},
        {"dotted capital I", "\xC4\xB0", "i\xCC\x87"},
        {"malformed byte", "A\xFF", "a" + kFffd},
    };
    for (const auto& c : lower) EXPECT_EQ(toLower(c.input), c.expected) << c.name;

    // One character may become several, so the result can differ in length from the input. The
    // literal with sharp s is split before its "e" because a hex escape would otherwise swallow
    // that letter as another digit.
    const std::vector<Case> upper = {
        {"ASCII", "Hello world", "HELLO WORLD"},
        {"Cyrillic", "\xD0\xBC\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\x98\xD0\xA0"},
        {"Greek with tonos", "\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1", "\xCE\x86\xCE\x9B\xCE\xA6\xCE\x91"},
        {"sharp s expands", "stra\xC3\x9F" "e", "STRASSE"},
        {"ligature expands", "\xEF\xAC\x81", "FI"},
    };
    for (const auto& c : upper) EXPECT_EQ(toUpper(c.input), c.expected) << c.name;
}

TEST(Text, CaseMappingIgnoresATurkishLocale) {
    // Passing null only asks for the current locale. The name is copied into a string because the
    // next setlocale call may overwrite the returned buffer.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "tr_TR.UTF-8") == nullptr) GTEST_SKIP() << "no Turkish locale here";
    EXPECT_EQ(toLower("INFO"), "info");
    EXPECT_EQ(toUpper("info"), "INFO");
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // later.
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Text, TrimRemovesScriptWhiteSpaceOnly) {
    // Trimming works on whole characters. A cut-off E3 80 is not taken for the ideographic space
    // E3 80 80, and unlike in case mapping malformed bytes are kept, not replaced.
    const std::vector<Case> cases = {
        {"ASCII", " \t\r\n\v\fx y \n", "x y"},
        {"ideographic space", "\xE3\x80\x80x\xE3\x80\x80", "x"},
        {"byte order mark", "\xEF\xBB\xBFx\xEF\xBB\xBF", "x"},
        {"no-break and line separators", "\xC2\xA0x\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF", "x"},
        {"zero-width space stays", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        {"next-line control stays", "\xC2\x85x", "\xC2\x85x"},
        {"malformed bytes stay", "\xE3\x80x\xE3\x80", "\xE3\x80x\xE3\x80"},
        {"all space", " \xE3\x80\x80 ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.input), c.expected) << c.name;
    EXPECT_EQ(trimLeft(" x "), "x ");
    EXPECT_EQ(trimRight(" x\xE3\x80\x80"), " x");
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank("\t\xE3\x80\x80\xEF\xBB\xBF"));
    EXPECT_FALSE(isBlank(" . "));

    // Each row holds a text, a byte offset and the byte length of the white space found there,
    // with 0 for none. An offset equal to the text's length is allowed and gives 0.
    const std::vector<std::tuple<std::string, std::size_t, std::size_t>> spaces = {
        {"a b", 1, 1}, {"a\tb", 1, 1}, {"ab", 1, 0}, {"x\xE3\x80\x80", 1, 3}, {"\xC2\xA0", 0, 2},
        {"\xE2\x80\x8B", 0, 0}, {"\xE3\x80", 0, 0}, {"a", 1, 0},
    };
    for (const auto& [text, at, length] : spaces) EXPECT_EQ(whiteSpaceAt(text, at), length) << text << " at " << at;
    // Only the ASCII letters change; the bytes C3 80, a capital A with grave, stay as they are.
    EXPECT_EQ(asciiLower("\xC3\x80" "BcD-9"), "\xC3\x80" "bcd-9");
}

TEST(Text, Normalisation) {
    const std::string composed = "Caf\xC3\xA9 \xEA\xB0\x80";           // é and a Hangul syllable
    // The accent becomes a separate combining mark after the e, and the Hangul syllable splits
    // into two jamo of three bytes each.
    const std::string decomposed = "Cafe\xCC\x81 \xE1\x84\x80\xE1\x85\xA1";
    EXPECT_EQ(nfc(decomposed), composed);
    EXPECT_EQ(nfd(composed), decomposed);
    EXPECT_EQ(nfc(nfd(composed)), composed);
    EXPECT_EQ(nfc("plain"), "plain");
    EXPECT_EQ(nfc("e\xCC\x81\xFF"), "\xC3\xA9" + kFffd);
    // The lengths are given explicitly because building from a plain literal would stop at the
    // NUL. Composition shortens five bytes to four and must carry on past the NUL.
    EXPECT_EQ(nfc(std::string("a\0e\xCC\x81", 5)), std::string("a\0\xC3\xA9", 4));
}

TEST(Text, CompareUtf16UsesCodeUnitOrder) {
    struct Order {
        const char* name;
        std::string a;
        std::string b;
        int sign;
    };
    // UTF-16 order departs from byte order for characters above U+FFFF: U+1F600 starts with the
    // unit D83D, which sorts before E000, although its first UTF-8 byte F0 is greater than EE.
    const std::vector<Order> cases = {
        {"equal", "abc", "abc", 0},
        {"empty first", "", "a", -1},
        {"prefix first", "ab", "abc", -1},
        {"upper case before lower", "Z", "a", -1},
        {"astral before private use", "\xF0\x9F\x98\x80", "\xEE\x80\x80", -1},
        {"astral before U+FFFD", "\xF0\x9F\x98\x80", kFffd, -1},
        {"BMP letter before astral", "\xE4\xB8\x80", "\xF0\x9F\x98\x80", -1},
        {"astral by low surrogate", "\xF0\x9F\x98\x81", "\xF0\x9F\x98\x80", 1},
    };
    for (const auto& c : cases) {
        const int result = compareUtf16(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign matters. Swapping the arguments
        // must flip that sign.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
        const int reverse = compareUtf16(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.name << " reversed";
    }
}

TEST(Text, PrefixAndSuffix) {
    EXPECT_TRUE(startsWith("#EXTINF:-1", "#EXTINF"));
    EXPECT_TRUE(startsWith("x", ""));
    EXPECT_FALSE(startsWith("#EXT", "#EXTINF"));
    EXPECT_TRUE(endsWith("movie.mkv", ".mkv"));
    // The suffix is longer than the text here, which must give false and not a read before the
    // start.
    EXPECT_FALSE(endsWith("mkv", ".mkv"));
}

}  // namespace
}  // namespace zuno::text
