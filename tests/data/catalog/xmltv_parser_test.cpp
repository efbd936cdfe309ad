/*
 * Drives the XMLTV parser with small generated guides placed around a fixed time, then with a real
 * guide from a file. Text is written in one or more pieces and the programmes are collected by the
 * finish, which is also where an unfinished document is refused. The helpers build upwards: time
 * stamps go into attributes, attributes into programme elements, and those into a full document.
 * The tests cover which programmes are kept, how texts are trimmed and cut, independence from
 * piece borders, the refusals and the size limits. The real guide is checked against a separate
 * count made by plain text search, which shares no code with the parser.
 */
#include "data/catalog/xmltv_parser.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/catalog/xmltv_gunzip.h"
#include "data/providers/provider_exception.h"
#include "support/test_data.h"
#include "support/xmltv_time.h"

namespace zuno {
namespace {

// In milliseconds, like the parser's times.
constexpr long long hour = 3600000;
// 2024-01-02T00:00:00Z, "now" of every small guide below.
constexpr long long now = 1704153600000;
constexpr const char* nowStamp = "20240102000000";

std::vector<Programme> parse(const std::string& text, std::size_t piece = std::string::npos) {
    XmlTvParser parser("p1", now);
    // With the default piece, npos, substr takes the whole text and the step carries the position
    // past its end, so there is one write. An empty text is not written at all and reaches only
    // the finish. The piece must be above zero or the loop would not advance.
    for (std::size_t at = 0; at < text.size(); at += piece) parser.write(std::string_view(text).substr(at, piece));
    return parser.finish();
}

// The guide's time stamp of now + `offsetMs`.
std::string stamp(long long offsetMs) { return test::xmltvTime(now + offsetMs); }

std::string programme(const std::string& attributes, const std::string& body) {
    return "<programme " + attributes + ">" + body + "</programme>";
}

// Offsets are milliseconds from the fixed time and may be negative: timed(-25 * hour, -24 * hour)
// is a programme that ended a day before it.
std::string timed(long long startOffset, long long stopOffset, const std::string& channel = "one") {
    return "start=\"" + stamp(startOffset) + "\" stop=\"" + stamp(stopOffset) + "\" channel=\"" + channel + "\"";
}

std::string guide(const std::string& body) { return "<?xml version=\"1.0\"?>\n<tv>" + body + "</tv>"; }

std::vector<std::string> titles(const std::vector<Programme>& programmes) {
    std::vector<std::string> out;
    for (const Programme& p : programmes) out.push_back(p.title);
    return out;
}

TEST(XmlTvParser, KeepsProgrammesByTheirRules) {
    // Runs from now to an hour later, well inside the window, so the cases that use it turn on the
    // element's content alone.
    const std::string normal = timed(0, hour);
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> titles;
    };
    // A programme is kept when it ends later than 24 hours back and starts earlier than 48 hours
    // ahead, with both borders excluded. So a stop at -24 h is dropped and one a second later is
    // kept, while a start at +47 h is kept and one at +48 h is dropped. A start that is not a real
    // date, or not before the stop, drops the programme without failing the guide.
    const Case cases[] = {
        {"first non-empty title wins", programme(normal, "<title>First</title><title>Second</title>"), {"First"}},
        {"an empty title gives way to the next", programme(normal, "<title> </title><title>Second</title>"),
         {"Second"}},
        {"title text is trimmed and entities decoded",
         programme(normal, "<title>\n  Tom &amp; Jerry <![CDATA[<live>]]>\n</title>"), {"Tom & Jerry <live>"}},
        {"no title", programme(normal, "<desc>Only a description</desc>"), {}},
        {"blank channel", programme(timed(0, hour, "  "), "<title>A</title>"), {}},
        {"missing stop", programme("start=\"" + stamp(0) + "\" channel=\"one\"", "<title>A</title>"), {}},
        {"30 February start is skipped",
         programme("start=\"20240230120000\" stop=\"" + stamp(hour) + "\" channel=\"one\"", "<title>A</title>"),
         {}},
        {"start equal to stop", programme(timed(hour, hour), "<title>A</title>"), {}},
        {"ending exactly 24 hours back is dropped", programme(timed(-25 * hour, -24 * hour), "<title>A</title>"),
         {}},
        {"ending just after 24 hours back is kept", programme(timed(-25 * hour, -24 * hour + 1000), "<title>A</title>"),
         {"A"}},
        {"starting 47 hours ahead is kept", programme(timed(47 * hour, 48 * hour), "<title>A</title>"), {"A"}},
        {"starting exactly 48 hours ahead is dropped", programme(timed(48 * hour, 49 * hour), "<title>A</title>"),
         {}},
        {"a nested title inside another element counts",
         programme(normal, "<sub-title>Sub</sub-title><x><title>Deep</title></x>"), {"Deep"}},
        {"unknown elements and comments are ignored",
         programme(normal, "<!-- c --><x-foo a=\"1\"/><title>A</title><credits><actor>B</actor></credits>"),
         {"A"}},
        {"programmes outside one another are read in order",
         programme(normal, "<title>A</title>") + "<channel id=\"one\"/>" + programme(normal, "<title>B</title>"),
         {"A", "B"}},
        // A programme outside the window is read no less carefully for being dropped: the end of
        // a programme inside its title does not close it, so what follows inside it is not a
        // programme of its own.
        {"a dropped programme still ends at its own end",
         programme(timed(-30 * hour, -29 * hour), "<title>x<programme/></title>" + programme(normal, "<title>Inner</title>")) +
             programme(normal, "<title>After</title>"),
         {"After"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titles(parse(guide(c.body))), c.titles) << c.name;
    }
}

TEST(XmlTvParser, FillsTheRecordAndCutsLongTexts) {
    const std::string longChannel(600, 'c');
    // The emoji is a single character of four UTF-8 bytes, or two UTF-16 units. A cut at 300 would
    // fall inside it, so it is left out whole and the title ends after 299 letters instead of
    // holding half a character.
    const std::string longTitle = std::string(299, 't') + "\xF0\x9F\x98\x80" + "more";  // the emoji straddles 300
    const std::string body = programme(timed(0, hour, longChannel),
                                       "<title>" + longTitle + "</title><desc>" + std::string(5000, 'd') +
                                           "</desc><desc>second</desc>");
    const auto programmes = parse(guide(body));
    // An assertion that ends the test, because the first element is read right after it.
    ASSERT_EQ(programmes.size(), 1u);
    const Programme& p = programmes[0];
    EXPECT_EQ(p.playlistId, "p1");
    EXPECT_EQ(p.channelId, std::string(512, 'c'));
    EXPECT_EQ(p.startsAt, now);
    EXPECT_EQ(p.endsAt, now + hour);
    EXPECT_EQ(p.title, std::string(299, 't'));
    // The first description fills the field up to its limit of 4000, and the second one adds
    // nothing.
    EXPECT_EQ(p.description, std::string(4000, 'd'));
}

TEST(XmlTvParser, GivesTheSameResultWhereverTheTextIsCut) {
    std::string body;
    // The last programme starts 39 hours ahead, still below the 48-hour border, so all 40 are
    // expected.
    for (int i = 0; i < 40; ++i) {
        body += programme(timed(i * hour, (i + 1) * hour, "ch" + std::to_string(i % 3)),
                          "<title lang=\"de\">Titel &#228; " + std::to_string(i) + "</title><desc>Ä ö ü</desc>");
    }
    const std::string text = guide(body);
    const auto whole = parse(text);
    EXPECT_EQ(whole.size(), 40u);
    // Pieces of one to three bytes split the two-byte letters, the &#228; reference and the tags
    // themselves, so the parser has to carry unfinished input from one write to the next.
    // Comparing whole records also covers times, channels and descriptions.
    for (std::size_t piece : {1, 2, 3, 7, 64, 1000}) EXPECT_EQ(parse(text, piece), whole) << "pieces of " << piece;
}

// What each refused document raises, by exception type and message.
TEST(XmlTvParser, RefusesWhatIsNotAUsableGuide) {
    // The entities nest: a is 10 letters, b is 8 of those and c is 8 of b, so &c; would expand to
    // 640. The guide is refused for having an internal subset at all, not for the size of this
    // expansion, as the empty subset in the table shows.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><tv><programme " + timed(0, hour) + "><title>&c;</title>"
        "</programme></tv>";
    struct Case {
        const char* name;
        std::string text;
        bool provider;  // ProviderException, else XmlTvFormatError
        std::string message;
    };
    // A document that is cut short counts as the provider's failure, while one that is empty,
    // badly formed or of another kind is a format error. A text with only a declaration is treated
    // like an empty one, since no root element was seen.
    const Case cases[] = {
        {"internal subset", laughs, true, "Internal guide entities are unsupported."},
        {"empty internal subset", "<!DOCTYPE tv []><tv></tv>", true, "Internal guide entities are unsupported."},
        {"other root", "<rss><programme/></rss>", false, "Unsupported guide"},
        {"nothing", "", false, "Empty guide document"},
        {"only a declaration", "<?xml version=\"1.0\"?>\n", false, "Empty guide document"},
        {"cut inside a programme", "<tv>" + programme(timed(0, hour), "<title>A</title>").substr(0, 90), true,
         "The provider guide is incomplete."},
        {"mismatched tags", "<tv><programme></tv>", false, "Malformed guide (line 1): mismatched tag"},
    };
    for (const Case& c : cases) {
        try {
            parse(c.text);
            // Reached only when the parse returned normally; without it a guide accepted by
            // mistake would pass unnoticed.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ProviderException& e) {
            EXPECT_TRUE(c.provider) << c.name;
            EXPECT_EQ(e.message(), c.message) << c.name;
        } catch (const XmlTvFormatError& e) {
            EXPECT_FALSE(c.provider) << c.name;
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST(XmlTvParser, AcceptsAnExternalDtdWithoutLoadingIt) {
    // The DTD named here does not exist; reading it would fail the parse.
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE tv SYSTEM \"http://127.0.0.1:1/xmltv.dtd\">" +
                             std::string("<tv>") + programme(timed(0, hour), "<title>A &amp; B</title>") + "</tv>";
    EXPECT_EQ(titles(parse(text)), std::vector<std::string>{"A & B"});
}

TEST(XmlTvParser, StopsAtTheProgrammeAndTextLimits) {
    // The same programme is written again and again, and each copy counts towards the limit: equal
    // entries are not merged.
    const std::string one = programme(timed(0, hour), "<title>A</title>");
    XmlTvParser parser("p1", now);
    parser.write("<tv>");
    for (std::size_t i = 0; i < XmlTvParser::maximumProgrammes; ++i) parser.write(one);
    // The maximum itself is allowed, and only the next programme is refused.
    EXPECT_EQ(parser.size(), XmlTvParser::maximumProgrammes);
    try {
        parser.write(one);
        ADD_FAILURE() << "the 100001st programme was accepted";
    } catch (const XmlTvFormatError& e) {
        EXPECT_STREQ(e.what(), "Guide is too large");
    }
    EXPECT_THROW(parser.finish(), XmlTvFormatError) << "a failed parser stays failed";

    XmlTvParser big("p1", now);
    big.write("<tv>");
    // The limit covers everything written, markup and blanks included. Three quarters, a last
    // quarter shortened by 4 and the 4 characters of "<tv>" add up to the maximum, so the single
    // blank after them is the first character too many.
    const std::string spaces(XmlTvParser::maximumCharacters / 4, ' ');
    for (int i = 0; i < 3; ++i) big.write(spaces);
    big.write(std::string_view(spaces).substr(4));  // exactly the limit, with "<tv>"
    try {
        big.write(" ");
        ADD_FAILURE() << "text over the limit was accepted";
    } catch (const XmlTvFormatError& e) {
        EXPECT_STREQ(e.what(), "Guide exceeds the cache import size limit");
    }
}

// An independent count of a real guide: every <programme ...> block found by plain text search
// whose times (read with the C library) fall in the window and whose first title has text.
std::size_t countByScan(const std::string& text, long long nowMs) {
    auto attribute = [](std::string_view tag, std::string_view name) -> std::string {
        // The leading space and the =" keep the search from matching the end of a longer attribute
        // name.
        const std::size_t at = tag.find(" " + std::string(name) + "=\"");
        if (at == std::string_view::npos) return "";
        // Skips the space, the name, the equals sign and the quote: for start that is 5 + 3 = 8
        // characters.
        const std::size_t from = at + name.size() + 3;
        return std::string(tag.substr(from, tag.find('"', from) - from));
    };
    auto ms = [](const std::string& value) -> long long {
        std::tm tm{};
        // A missing attribute arrives as an empty string, fails here and counts as time 0, before
        // the fixed positions below are read.
        if (!strptime(value.substr(0, 14).c_str(), "%Y%m%d%H%M%S", &tm)) return 0;
        // timegm reads the fields as UTC whatever the time zone of the machine is; mktime would
        // shift them.
        const long long utc = static_cast<long long>(timegm(&tm)) * 1000;
        const int sign = value.at(15) == '-' ? -1 : 1;
        const int hours = std::stoi(value.substr(16, 2));
        const int minutes = std::stoi(value.substr(18, 2));
        // Local time minus its offset gives UTC: 20231030130000 +0100 is 13:00 less one hour, so
        // 12:00Z. The layout is fixed, with the sign at index 15, hours at 16 and minutes at 18.
        return utc - sign * (hours * 3600LL + minutes * 60LL) * 1000;
    };
    std::size_t count = 0;
    for (std::size_t at = text.find("<programme "); at != std::string::npos; at = text.find("<programme ", at + 1)) {
        const std::string_view tag(text.data() + at, text.find('>', at) - at);
        const std::size_t end = text.find("</programme>", at);
        const std::size_t titleAt = text.find("<title", at);
        // A title found behind the closing tag belongs to a later programme, so this one has none.
        // npos, when no title follows at all, is larger than any position and is skipped the same
        // way.
        if (titleAt > end) continue;
        // Searching for the closing bracket passes over attributes such as a language.
        const std::size_t textAt = text.find('>', titleAt) + 1;
        if (text.compare(textAt, 8, "</title>") == 0) continue;
        const long long start = ms(attribute(tag, "start"));
        const long long stop = ms(attribute(tag, "stop"));
        // 86400000 ms is 24 hours and 172800000 ms is 48 hours, the same open borders that the
        // table of small guides tests. They must change together with the parser's window.
        if (start < stop && stop > nowMs - 86400000 && start < nowMs + 172800000) ++count;
    }
    return count;
}

TEST(XmlTvParser, ImportsARealGuideAsAnIndependentCountDoes) {
    const std::filesystem::path file = std::filesystem::path(ZUNO_TESTDATA_DIR) / "xmltv/de-takealug-michaz1988-guide.xml.gz";
    ZUNO_SKIP_WITHOUT_TEST_DATA(file);
    std::ifstream in(file, std::ios::binary);
    std::stringstream compressed;
    compressed << in.rdbuf();
    std::string text;
    GunzipIfNeeded gunzip([&](std::string_view bytes) { text.append(bytes); });
    gunzip.feed(compressed.str());
    gunzip.finish();

    const long long nowMs = 1698667200000;  // 2023-10-30T12:00:00Z, inside the guide's days
    XmlTvParser parser("p1", nowMs);
    // Pieces of 64 KiB fall anywhere in the text, so elements of the real guide are split as well.
    for (std::size_t at = 0; at < text.size(); at += 65536) parser.write(std::string_view(text).substr(at, 65536));
    const auto programmes = parser.finish();
    const std::size_t expected = countByScan(text, nowMs);
    // Two counts of zero would also be equal; this makes sure that the comparison rests on
    // thousands of programmes.
    EXPECT_GT(expected, 8000u);
    EXPECT_EQ(programmes.size(), expected);
}

}  // namespace
}  // namespace zuno
