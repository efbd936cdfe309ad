/*
 * Checks the title functions in two ways: against small tables of hand-written answers, and
 * against slower reference versions that follow the plain rules. The reference tests run both
 * sides over hand-picked titles, generated combinations and channel names read from a playlist in
 * the test data. Later steps build on earlier ones: quality tags go first, then the year, and the
 * search keys are made from what is left. When the playlist cannot be opened, the loops still
 * check the built-in samples, and the test is marked as skipped only after that.
 */
#include "data/catalog/titles.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "base/regex.h"
#include "base/text.h"

namespace zuno::titles {
namespace {

// Exact comparison, so a key has to be given in its normalized form, lower case and without
// punctuation.
bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Each row runs through three functions, which shows how they differ. "The Matrix (1999)
// [Remastered]" keeps its full text in withoutQuality, while cleanTitle cuts at the bracketed year
// and drops what follows. A year at the very start cannot be a cutting point, so "(2001) Space
// Odyssey" loses just the year. 2049 counts as a year but 2184 does not, as years run from 1900 to
// 2099. "Hdtv" stays because a tag must be a whole word at the end.
TEST(TitlesTest, QualityTagsAndYears) {
    // title, withoutQuality, cleanTitle, titleYear
    const std::vector<std::tuple<const char*, const char*, const char*, std::optional<int>>> cases = {
        {"Dune Part Two 2160p HEVC", "Dune Part Two", "Dune Part Two", std::nullopt},
        {"HD", "", "", std::nullopt},
        {"Arrival FHD (HEVC)", "Arrival", "Arrival", std::nullopt},
        {"The Matrix (1999) [Remastered]", "The Matrix (1999) [Remastered]", "The Matrix", 1999},
        {"Blade Runner 2049", "Blade Runner 2049", "Blade Runner", 2049},
        {"Heat [1995] 4K", "Heat [1995]", "Heat", 1995},
        {"(2001) Space Odyssey", "(2001) Space Odyssey", "Space Odyssey", 2001},
        {"Shadowland 2184", "Shadowland 2184", "Shadowland 2184", std::nullopt},
        {"Hdtv Special", "Hdtv Special", "Hdtv Special", std::nullopt},
        {"", "", "", std::nullopt},
    };
    for (const auto& [title, unqualified, clean, year] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(withoutQuality(title), unqualified);
        EXPECT_EQ(cleanTitle(title), clean);
        EXPECT_EQ(titleYear(title), year);
    }
}

// Dropping a foreign name must also drop what held it, so neither the bar of "Brother | Брат" nor
// an empty pair of brackets in "Leon (Леон)" may stay behind. A title with no Latin part is
// returned unchanged instead of becoming empty.
TEST(TitlesTest, LatinOnlyDropsOtherScripts) {
    const std::vector<std::tuple<const char*, const char*>> cases = {
        {"Brother | Брат", "Brother"},
        {"Брат | Brother (1997)", "Brother (1997)"},
        {"Leon (Леон) - The Professional", "Leon - The Professional"},
        {"Amélie", "Amélie"},
        {"Брат", "Брат"},
        {"千と千尋 Spirited Away", "Spirited Away"},
    };
    for (const auto& [title, expected] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(latinOnly(title), expected);
    }
}

// An ampersand turns into a word of its own even without spaces around it, as in "Tom&Jerry".
// Letters of other scripts are kept and lowercased, and "½" stays because Unicode counts it as a
// number. A title made of punctuation alone gives an empty string, which callers have to expect.
TEST(TitlesTest, NormalizedTitle) {
    const std::vector<std::tuple<const char*, const char*>> cases = {
        {"Amélie & Co.", "amelie and co"},
        {"  Le Fabuleux Destin d'Amélie Poulain ", "le fabuleux destin d amelie poulain"},
        {"Tom&Jerry", "tom and jerry"},
        {"ÉLITE — Season 2", "elite season 2"},
        {"12 Monkeys ½", "12 monkeys ½"},
        {"Брат 2", "брат 2"},
        {"***", ""},
    };
    for (const auto& [title, expected] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(normalizedTitle(title), expected);
    }
}

// normalizedTitle and withoutMarksLower walk the characters by hand; they must agree with the
// regular expressions they stand for.
TEST(TitlesTest, CharacterWalkAgreesWithThePatterns) {
    const Regex marks(R"(\p{M}+)", Regex::Unicode);
    const Regex notLetterOrNumber(R"([^\p{L}\p{N}]+)", Regex::Unicode);
    const Regex letterOrNumber(R"([\p{L}\p{N}])", Regex::Unicode);
    const std::vector<std::string> samples = {
        "Amélie & Co.", "Crème Brûlée!!", "Ǆungla", "İstanbul", "ΟΔΥΣΣΕΑΣ", "Ⅻ½٣", "Tōkyō–Ōsaka", "ﬁlm", "a\u0301\u20DD",
        "Ελληνικά: Ζ", "x\xC3(y", "日本語テキスト", "tab\there", "🎬 Movie",
    };
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        // The order matters: decomposition splits "é" into "e" and a combining accent, and only
        // then can the mark pattern remove the accent and leave the base letter.
        const std::string reference = text::toLower(marks.replace(text::nfd(sample), "", true));
        EXPECT_EQ(withoutMarksLower(sample), reference);
        std::string spaced = reference;
        // The loop ends because the replacement holds no ampersand. "amelie & co." becomes "amelie
        // and  co.", and the pattern below then squeezes each run of other characters into one
        // space, giving "amelie and co" after the trim.
        for (std::size_t at; (at = spaced.find('&')) != std::string::npos;) spaced.replace(at, 1, " and ");
        EXPECT_EQ(normalizedTitle(sample), std::string(text::trim(notLetterOrNumber.replace(spaced, " ", true))));
    }
    // Each of these characters lies in the Basic Multilingual Plane, so one UTF-16 unit holds it
    // and the cast loses nothing. The set mixes letters, a modifier letter and three kinds of
    // number with an underscore, a lone combining mark and punctuation, which must be refused.
    for (char32_t c : {U'a', U'Z', U'5', U'_', U' ', U'é', U'ß', U'Ⅻ', U'½', U'٣', U'\u0301', U'・', U'—', U'日', U'ʰ'}) {
        std::string encoded = text::toUtf8(std::u16string(1, static_cast<char16_t>(c)));
        SCOPED_TRACE(encoded);
        EXPECT_EQ(isLetterOrNumber(c), letterOrNumber.test(encoded));
    }
}

// withoutMarksLower and normalizedTitle fold most texts a character at a time from a table; they
// must agree with folding the whole text, for every character of the Basic Multilingual Plane between others,
// for the sequences that need their neighbours, and for real channel names.
TEST(TitlesTest, FoldAndNormalizeByCharacterAgreeWithTheWholeText) {
    // The whole-text fold with GLib's character table, which may be older than the regular
    // expression engine's: characters assigned since then are not marks for either path.
    const auto reference = [](const std::string& text) {
        const std::string decomposed = text::nfd(text);
        std::string kept;
        // The walk goes by whole UTF-8 characters and stops at the first zero byte. GLib's macros
        // need well-formed UTF-8, which is why they read the decomposed text and not the raw
        // sample.
        for (const char* at = decomposed.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
            // These three types are together the Unicode mark category, the same set that \p{M}
            // names in the test above.
            const GUnicodeType type = g_unichar_type(g_utf8_get_char(at));
            if (type != G_UNICODE_NON_SPACING_MARK && type != G_UNICODE_SPACING_MARK && type != G_UNICODE_ENCLOSING_MARK) {
                kept.append(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
            }
        }
        // Lowercasing comes last and sees the whole text at once, so a rule that depends on
        // neighbouring characters, such as the Greek final sigma, is judged with the marks already
        // gone.
        return text::toLower(kept);
    };
    std::vector<std::string> samples = {
        "a\u0323\u0301 a\u0301\u0323", "ΟΔΥΣΣΕΑΣ", "ΑΣ Β", "Σ", "ΑΣ\u0301", "x\xC3(y", "\xE0\x80\x80", "\xED\xA0\x80",
        "\xF0\x9F\x8E\xAC Movie", "한국어", "İstanbul", "ǅ", "ﬁlm", "\u212B", "ὒ", "a\u0344", "Tiếng Việt", "\xC3", "é\xFF",
        "\u0F73\u0F71", "\u0958 \u0915\u093C", "\u1E9B\u0323", "Ελληνικά: ΖΣ.",
    };
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        // Surrogates are halves of UTF-16 pairs and not characters, so they have no valid UTF-8
        // form.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        char encoded[8] = {};
        // The length argument is evaluated before the constructor runs, so the buffer is already
        // filled when the string copies from it. GLib writes no terminating zero, which makes the
        // returned length necessary.
        const std::string character(encoded, static_cast<std::size_t>(g_unichar_to_utf8(c, encoded)));
        // The character stands once between two letters and once before a combining accent, so a
        // fold that treats it alone is also tested where a neighbour could change the result.
        samples.push_back("xA" + character + "b" + character + "\u0301.");
    }
    const std::string path = std::string(ZUNO_TESTDATA_DIR) + "/m3u/iptv-org-all.m3u";
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // In an #EXTINF line the name follows the last comma, so commas inside earlier attributes
        // do no harm. A name with a comma of its own yields just its tail, which is still a usable
        // sample.
        if (const auto comma = line.rfind(','); line.rfind("#EXTINF", 0) == 0 && comma != std::string::npos) {
            samples.push_back(line.substr(comma + 1));
        }
    }
    // normalizedTitle reads the same table: the reference walks the folded text.
    const auto normalizedReference = [&reference](const std::string& text) {
        const std::string folded = reference(text);
        std::string out;
        // Separators are never written straight away; they only set this flag. The space is added
        // when the next piece arrives, so runs collapse to one and the end gets none.
        bool pendingSpace = false;
        // Called for a single character as well as for "and". Inside a word the flag is false, so
        // letters join up. A pending space is dropped while the output is still empty, so "&x"
        // gives "and x" without a leading space.
        const auto word = [&](std::string_view piece) {
            if (pendingSpace && !out.empty()) out.push_back(' ');
            pendingSpace = false;
            out.append(piece);
        };
        for (const char* at = folded.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
            const char32_t c = g_utf8_get_char(at);
            // The flag is raised on both sides of the word, so "a&b" becomes "a and b". In "tom &
            // jerry" the spaces around the ampersand raise a flag that is already needed, and the
            // result still has single spaces.
            if (c == '&') {
                pendingSpace = true;
                word("and");
                pendingSpace = true;
            } else if (isLetterOrNumber(c)) {
                word(std::string_view(at, static_cast<std::size_t>(g_utf8_next_char(at) - at)));
            } else {
                pendingSpace = true;
            }
        }
        return out;
    };
    samples.insert(samples.end(), {"A&B", "&x", "x&", "Tom & Jerry", "é&ü", "½ & ⅓", "Ⅻ&ǅ"});
    // The assertions are fatal, so the first sample that differs ends the test instead of
    // reporting tens of thousands of failures.
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        ASSERT_EQ(withoutMarksLower(sample), reference(sample));
        ASSERT_EQ(normalizedTitle(sample), normalizedReference(sample));
    }
    // Skipping comes after the loop on purpose: a mismatch among the built-in samples has already
    // failed the test by now, and the skip only tells that the channel names were not covered.
    if (!in.is_open()) GTEST_SKIP() << "the BMP was checked, but there are no channel names at " << path;
}

// The rules written straight from their regular expressions, without the shortcuts that let
// titleVariants skip patterns that cannot match; the two must agree on every title.
struct Reference {
    // Matches one tag at the end of the text, with an optional bracket on either side. The word
    // boundary keeps "Movie xhd" whole, while "Movie (HD)" loses tag and brackets together.
    Regex quality{R"(\s*(?:\[|\()?\b(?:4k|uhd|fhd|hd|sd|1080p|720p|2160p|bluray|web-dl|hevc|x265|x264|multi-?sub|multi)\b(?:\]|\))?\s*$)",
                  Regex::IgnoreCase};
    // Just one of the three groups is filled for a match: round brackets, square brackets or a
    // bare year. The bare form needs white space before it and the end of the text after it, so
    // the title "2001" is not taken for a year.
    Regex year{R"(\((19\d{2}|20\d{2})\)|\[(19\d{2}|20\d{2})\]|\s+(19\d{2}|20\d{2})\s*$)"};
    Regex bracketedYear{R"(\((?:19|20)\d{2}\)|\[(?:19|20)\d{2}\])"};
    Regex spaces{R"(\s+)"};
    // A leading tag is either a short text in brackets or bars, or one or more upper-case codes
    // followed by a separator. Without the separator nothing is removed, so "HD Movie" stays, and
    // "4K-EN | Show" loses both codes at once. Case counts here, so "Tv | x" stays too.
    Regex leadingTag{
        R"(^\s*(?:[\[|(]\s*[A-Za-z0-9+ -]{1,12}?\s*[\]|)]|(?:[A-Z]{2}|4K|8K|UHD|FHD|HD|SD|VOD|NF|AMZN|DSNP|ATVP|HMAX|MULTI|SUB|DUB|VIP|NEW|TOP)(?:[-/ ](?:[A-Z]{2}|4K|8K|UHD|FHD|HD|SD|VOD|NF|AMZN|DSNP|ATVP|HMAX|MULTI|SUB|DUB|VIP|NEW|TOP))*\s*[-:|•»]+)\s*)"};
    // A number with a leading zero may be followed by a space alone, but another number needs
    // punctuation after it. That is how "01. Toy Story" loses its index while "12 Monkeys" keeps
    // its number. The lookahead demands a letter next, so a number is not removed from in front of
    // another number.
    Regex leadingIndex{R"(^\s*(?:0\d{1,3}(?:\s*[-._:)|]\s*|\s+)|\d{1,4}(?:\s*[._)|]|\s+-|_)\s*)(?=\p{L}))", Regex::Unicode};
    // Takes off a short bracketed text, an episode code or a season. The word "Season" needs a
    // dash before it, so "Narcos - Season 2" is shortened and "Show Season 3" is not.
    Regex trailingTag{R"(\s*[|:•»/]?\s*(?:[\[(][^\])]{1,12}[\])]|-?\s*\bS\d{1,2}(?:E\d{1,3})?|-\s*Season\s+\d+)\s*$)",
                      Regex::IgnoreCase};

    // Repeats the step until it changes nothing, so the step has to settle; those used here only
    // delete text. For "Dune Part Two 2160p HEVC" the first call removes HEVC, the second 2160p,
    // and the third returns its input and ends the loop.
    template <typename Step>
    static std::string fixedPoint(std::string text, Step step) {
        for (std::string next = step(text); next != text; next = step(text)) text = next;
        return text;
    }
    std::string withoutQuality(const std::string& title) const {
        return fixedPoint(title, [&](const std::string& t) { return std::string(text::trim(quality.replace(t, ""))); });
    }
    std::string collapse(const std::string& t) const { return std::string(text::trim(spaces.replace(t, " ", true))); }
    std::string cleanTitle(const std::string& title) const {
        const std::string t = withoutQuality(title);
        // A bracketed year after the start ends the title there, and the rest is dropped. At
        // position 0 that would leave nothing, so such a title falls through to the line below,
        // which blanks out the years instead.
        if (auto m = bracketedYear.search(t); m && m->start() > 0) return std::string(text::trim(t.substr(0, m->start())));
        return collapse(year.replace(t, " ", true));
    }
    std::optional<int> titleYear(const std::string& title) const {
        const std::string subject = withoutQuality(title);
        // The last match decides, so "x (2001) 2002" gives 2002 and "[2002] x [1999]" gives 1999.
        const auto all = year.searchAll(subject);
        if (all.empty()) return std::nullopt;
        // Group 0 is the whole match with its brackets or spaces, so the search for the digits
        // starts at 1 and takes the one group that is filled.
        for (std::size_t g = 1; g < all.back().groupCount(); ++g) {
            if (!all.back().text(g).empty()) return std::stoi(std::string(all.back().text(g)));
        }
        return std::nullopt;
    }
    std::vector<std::string> titleVariants(const std::string& title) const {
        std::vector<std::string> keys;
        // Keys keep the order in which they were first found. Empty and repeated ones are left out
        // here, so the callers below may add a form without checking whether it changed.
        const auto add = [&](const std::string& t) {
            const std::string key = normalizedTitle(collapse(t));
            if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        };
        // Adds five forms, each made from the one before: the text itself, without leading tags,
        // Latin only, without a leading index, and without trailing tags. "NF | The Crown S02E03"
        // gives "nf the crown s02e03", "the crown s02e03" and, from the last form, "the crown".
        const auto forms = [&](const std::string& s) {
            add(s);
            const auto s1 = fixedPoint(s, [&](const std::string& t) { return withoutQuality(leadingTag.replace(t, "")); });
            add(s1);
            const auto s2 = withoutQuality(latinOnly(s1));
            add(s2);
            // The index goes before the tag within a pass, so in "01. EN | Heat" removing "01. "
            // uncovers the tag and both are gone at once.
            const auto s3 = fixedPoint(s2, [&](const std::string& t) {
                return withoutQuality(leadingTag.replace(leadingIndex.replace(t, ""), ""));
            });
            add(s3);
            add(fixedPoint(s3, [&](const std::string& t) { return withoutQuality(trailingTag.replace(t, "")); }));
        };
        const auto y = titleYear(title);
        forms(cleanTitle(title));
        // A bare year may belong to the name, so "Blade Runner 2049" also gets keys with the
        // number. A bracketed year is not ambiguous, and no key with it is added.
        if (y && !bracketedYear.test(withoutQuality(title))) forms(withoutQuality(title));
        return keys;
    }
};

TEST(TitlesTest, ShortcutsAgreeWithThePatterns) {
    std::vector<std::string> corpus = {
        "Dune Part Two 2160p HEVC", "HD", "The Matrix (1999) [Remastered]", "Blade Runner 2049", "EN | Le Fabuleux Destin d'Amélie Poulain FHD",
        "Brother | Брат", "NF | The Crown S02E03", "|NF| Narcos - Season 2", "01. Toy Story", "1) Heat", "12 Monkeys", "007 - Skyfall",
        "(DE) Dark", "[4K] Alien (1979) [HEVC]", "VOD: Title 1080p", "Movie HD (2001)", "Movie (2001) HD", "\u00a0EN | Spaced\u00a0",
        "Tab\tand  double  space", "A • B » C", "UHD-EN • Title", "Title [x265] (WEB-DL)", "2001", "(2001)", "Title [1999]x",
        "Show S1", "Show - S01E01 FHD", "MULTI-SUB: Show", "4K-EN | Show", "Название | Title | 2019", "Title 2019 4K",
        "x", "", "   ", "Über die Brücke (1989)", "千と千尋の神隠し Spirited Away (2001)", "VIP NEW: Film 720p", "ab - cd",
    };
    const std::vector<std::string> prefixes = {"", "EN | ", "FR - ", "|NF| ", "DE: ", "[VIP] ", "01. ", "4K-EN | ", "1 - "};
    const std::vector<std::string> names = {"The Night", "Amélie", "Heat", "Das Boot", "Blade Runner 2049", "Брат 2", "M*A*S*H"};
    const std::vector<std::string> suffixes = {"", " FHD", " (1999)", " [2001] 4K", " S02", " - Season 3", " (HEVC)", " 2019", " [DE]"};
    // Nine prefixes, seven names and nine suffixes add 567 titles, so tags at both ends also meet
    // in combinations that nobody listed by hand.
    for (const auto& prefix : prefixes) {
        for (const auto& name : names) {
            for (const auto& suffix : suffixes) corpus.push_back(prefix + name + suffix);
        }
    }
    // Built once for the whole loop, since each instance sets up seven patterns.
    const Reference reference;
    for (const std::string& title : corpus) {
        SCOPED_TRACE(title);
        ASSERT_EQ(withoutQuality(title), reference.withoutQuality(title));
        ASSERT_EQ(cleanTitle(title), reference.cleanTitle(title));
        ASSERT_EQ(titleYear(title), reference.titleYear(title));
        ASSERT_EQ(titleVariants(title), reference.titleVariants(title));
    }
}

// The same over real provider names, and over white space that normalizedTitle must collapse
// on its own.
TEST(TitlesTest, ShortcutsAgreeWithThePatternsOnRealTitles) {
    std::vector<std::string> corpus = {
        "EN |\u00a0\u2003Title\u3000\u3000Two", "A\u2028B", "\ufeffBOM Title (1999)", "x \u0301y", "Déjà\u00a0 Vu\t(2006)\u00a0FHD",
        "Брат\u00a0|\u00a0Brother", "  4K\u00a0-\u00a0EN |  Heat  ",
        // around the quick tests that skip a pattern
        "Movie hd", "Movie fhd", "Movie xhd", "Movie_hd", "Movie (HD)", "Movie [4K] ", "Movie 4\u212A", "Movie HD)]",
        "Movie web-dl", "Movie Multi-Sub", "Movie multisub", "Movie X265 ", "Movie-UHD", "Movie\u00a0HD", "Movie 1080P\t",
        "Méxihd", "The Crown s02e03", "Show \u017F01", "Show S1", "Show s1x", "Show - Season 12", "Show Season 3",
        "Part 2", "Show E12", "Show (Director's Cut)", "Show 2 ", "12", "TV: News", "The End: Part", "THE END",
        "Tv | x", "8K-EN • Film", "4k | Film", "\u00a0NF | Film", "É | Film", "HD Movie", "Ab", "A",
        // around the years, which are found by hand
        "(1999)", "[1999]", "(1999]", "(19999)", "(2100)", "(1899)", "x (1999)(2000) 2001", "x 1999 ", "x\u00a01999\u3000",
        "x 1999 y", "x  2001", "x\t2001\n", "1999", " 1999", "x (2001) 2002", "[2002] x [1999]", "x(1999)", "x 20011",
        "x 199", "x (199)", "x ( 1999 )", "Née 1999", "x \xff" "1999", "x 1999\xff", "ab 2010 2011",
    };
    const std::string path = std::string(ZUNO_TESTDATA_DIR) + "/m3u/iptv-org-all.m3u";
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (const auto comma = line.rfind(','); line.rfind("#EXTINF", 0) == 0 && comma != std::string::npos) {
            corpus.push_back(line.substr(comma + 1));
        }
    }
    const Reference reference;
    for (const std::string& title : corpus) {
        SCOPED_TRACE(title);
        ASSERT_EQ(cleanTitle(title), reference.cleanTitle(title));
        ASSERT_EQ(titleYear(title), reference.titleYear(title));
        ASSERT_EQ(titleVariants(title), reference.titleVariants(title));
    }
    if (!in.is_open()) GTEST_SKIP() << "white space was checked, but there are no channel names at " << path;
}

TEST(TitlesTest, VariantsFindTheNameBehindTheNoise) {
    // title, a key that must be there, a key that must not
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"EN | Le Fabuleux Destin d'Amélie Poulain FHD", "le fabuleux destin d amelie poulain", "en le fabuleux destin d amelie poulain fhd"},
        {"Blade Runner 2049", "blade runner", ""},
        {"Blade Runner 2049", "blade runner 2049", ""},
        {"The Matrix (1999) [Remastered]", "the matrix", "the matrix 1999"},
        {"NF | The Crown S02E03", "the crown", ""},
        {"|NF| Narcos - Season 2", "narcos", ""},
        {"01. Toy Story", "toy story", ""},
        {"Brother | Брат", "brother", ""},
        {"EN - FR: Amélie 4K", "amelie", ""},
        {"[VIP] Dark (DE)", "dark", ""},
    };
    for (const auto& [title, present, absent] : cases) {
        SCOPED_TRACE(title);
        const auto keys = titleVariants(title);
        EXPECT_TRUE(contains(keys, present)) << testing::PrintToString(keys);
        // An empty third column means that the row has no forbidden key.
        if (*absent) {
            EXPECT_FALSE(contains(keys, absent)) << testing::PrintToString(keys);
        }
        // Sorting a copy puts equal keys side by side for adjacent_find and leaves the original
        // order for the failure messages.
        auto sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "keys repeat";
        EXPECT_EQ(std::count(keys.begin(), keys.end(), ""), 0);
    }
    // When the five forms are the same, a single key remains. A title that is nothing but a
    // quality tag is empty after cleaning and gives no keys at all.
    EXPECT_EQ(titleVariants("Plain Title"), std::vector<std::string>{"plain title"});
    EXPECT_TRUE(titleVariants("").empty());
    EXPECT_TRUE(titleVariants("4K").empty());
}

// The form without leading tags equals the full title here and is dropped as a repeat, so the
// Latin form, third to be made, sits at index 1.
TEST(TitlesTest, ThirdFormKeepsOnlyTheLatinName) {
    const auto keys = titleVariants("Brother | Брат");
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.front(), "brother брат");
    EXPECT_EQ(keys[1], "brother");
}

}  // namespace
}  // namespace zuno::titles
