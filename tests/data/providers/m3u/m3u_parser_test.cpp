/*
 * Parses playlist text into an M3uList and compares the outcome with fixed tables, with a second
 * parse of equal content, or with slower regular expressions. Entries are mostly flattened to one
 * text line each, so a mismatch shows the differing fields in the test output. The title, group
 * and extension rules are also called directly, without a playlist around them. Reference restates
 * the attribute and title rules as patterns, so a change to one of those rules has to be made
 * there as well as in the parser's code. Real playlists come from an optional data directory;
 * without it the comparisons with Reference still run on the hand-made samples.
 */
#include "data/providers/m3u/m3u_parser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"
#include "support/file_text.h"
#include "support/test_data.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

using test::readFile;

// kind|name|group|show|season|episode|logo|tvgId — everything but the URL.
std::string describe(const M3uEntry& entry) {
    // The unqualified name() is a free function that takes the kind; entry.name() is the title. A
    // missing optional prints as "-" while an empty group prints as nothing, so a plain live entry
    // without a group reads "live|Channel One||-|0|0|-|-".
    std::string text(name(entry.kind()));
    text.append("|").append(entry.name()).append("|").append(entry.group());
    text.append("|").append(entry.show().value_or("-"));
    text.append("|").append(std::to_string(entry.season())).append("|").append(std::to_string(entry.episode()));
    text.append("|").append(entry.logo().value_or("-")).append("|").append(entry.tvgId().value_or("-"));
    return text;
}

// Flattens the whole result, URLs and truncation included, so that one vector comparison covers
// two parses. Guide URLs follow the entries and the completeness word is last, which makes order
// part of the comparison.
std::vector<std::string> describeAll(const M3uList& list) {
    std::vector<std::string> lines;
    for (const M3uEntry& entry : list.entries) lines.push_back(describe(entry) + "|" + std::string(entry.url()));
    for (const std::string& url : list.guideUrls) lines.push_back("guide " + url);
    lines.push_back(list.truncated ? "truncated" : "complete");
    return lines;
}

std::vector<fs::path> realPlaylists() {
    std::vector<fs::path> files;
    const fs::path root = fs::path(ZUNO_TESTDATA_DIR) / "m3u";
    // recursive_directory_iterator throws on a missing directory. The empty result lets
    // sampleTexts carry on with its hand-made samples alone.
    if (!fs::exists(root)) return files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // extension() gives only the last suffix and the comparison is case-sensitive: "x.raw.m3u"
        // is taken, "x.M3U" is not.
        if (item.is_regular_file() && item.path().extension() == ".m3u") files.push_back(item.path());
    }
    // Directory iteration has no defined order; sorting makes failures appear in the same order on
    // each run.
    std::sort(files.begin(), files.end());
    return files;
}

// One playlist with its expected result. The truncation flag has no field because these inputs are
// far too small to reach the entry limit.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<std::string> entries;  // describe() of each entry
    std::vector<std::string> guideUrls;
};

TEST(M3uParser, ExamplesParseAsDescribed) {
    // Hosts matter across the lines of one case. On a.example no entry has a type, so film.mkv
    // becomes a movie; on b.example one entry says tvg-type="movie", so the untyped 2.mkv stays
    // live, even with the host spelled B.example. In the first case four guide addresses are
    // listed, but the repeated a.xml is kept once and the ftp one is dropped, which leaves two.
    // The E07 case shows that either a series group or a /series/ path is enough for a bare
    // episode number, and that the season is then 1.
    const std::vector<ParseCase> cases = {
        {"bom, header guide urls, lower-case directive",
         "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g.example/a.xml, https://g.example/b.xml\" "
         "x-tvg-url=\"http://g.example/a.xml,ftp://g.example/c.xml\"\n"
         "#extinf:-1 tvg-id=\" news \" group-title=\"News\",Channel A\nhttp://h.example/live/1.ts\n",
         {"live|Channel A|News|-|0|0|-|news"},
         {"http://g.example/a.xml", "https://g.example/b.xml"}},
        {"quoted comma in tvg-name does not split",
         "#EXTM3U\n#EXTINF:-1 tvg-name=\"News, Live\" group-title=\"News\",Evening News\nhttp://h.example/1\n",
         {"live|Evening News|News|-|0|0|-|-"},
         {}},
        {"no EXTINF: decoded last path segment, raw when decoding fails, host when empty",
         "http://h.example/stream/Channel%20One\nhttp://h.example/a/%zz\nhttp://h.example/\n",
         {"live|Channel One||-|0|0|-|-", "live|%zz||-|0|0|-|-", "live|h.example||-|0|0|-|-"},
         {}},
        {"name falls back to tvg-name; logo to the logo attribute",
         "#EXTINF:-1 tvg-name=\"TN\" logo=\"http://i.example/l.png\",\nhttp://h.example/live/2\n",
         {"live|TN||-|0|0|http://i.example/l.png|-"},
         {}},
        {"S01E02 under /series/ is an episode",
         "#EXTINF:-1,Breaking Bad S01E02 Pilot\nhttp://h.example/series/u/p/1.mkv\n",
         {"episode|Breaking Bad S01E02 Pilot||Breaking Bad|1|2|-|-"},
         {}},
        {"1x05 gives season 1 episode 5",
         "#EXTINF:-1 tvg-type=\"Series\",The Office 1x05\nhttp://h.example/vod/7.mp4\n",
         {"episode|The Office 1x05||The Office|1|5|-|-"},
         {}},
        {"E07 is an episode only in a series group",
         "#EXTINF:-1 group-title=\"TV Series\",Dark E07\nhttp://h.example/movie/1.mp4\n"
         "#EXTINF:-1 group-title=\"Movies\",Dark E07\nhttp://h.example/movie/2.mp4\n"
         "#EXTINF:-1 group-title=\"Drama\",Dark E07\nhttp://h.example/series/3.mp4\n",
         {"episode|Dark E07|TV Series|Dark|1|7|-|-", "movie|Dark E07|Movies|-|0|0|-|-",
          "episode|Dark E07|Drama|Dark|1|7|-|-"},
         {}},
        {"a leading episode marker makes a movie",
         "#EXTINF:-1,S01E02 Pilot\nhttp://h.example/series/u/p/1.mkv\n",
         {"movie|S01E02 Pilot||-|0|0|-|-"},
         {}},
        {"video files without type become movies unless the host has explicit video types",
         "#EXTINF:-1,Plain Film\nhttp://a.example/x/film.mkv\n"
         "#EXTINF:-1 group-title=\"Series\",Show S02E03\nhttp://a.example/x/show.avi\n"
         "#EXTINF:-1 tvg-type=\"movie\",Typed\nhttp://b.example/y/1.mp4\n"
         "#EXTINF:-1,Stays Live\nhttp://B.example/y/2.mkv\n",
         {"movie|Plain Film||-|0|0|-|-", "episode|Show S02E03|Series|Show|2|3|-|-", "movie|Typed||-|0|0|-|-",
          "live|Stays Live||-|0|0|-|-"},
         {}},
        {"type live and /live/ win over the extension",
         "#EXTINF:-1 tvg-type=\"LIVE\",A\nhttp://c.example/movie/1.mkv\n#EXTINF:-1,B\nhttp://c.example/live/2.mkv\n",
         {"live|A||-|0|0|-|-", "live|B||-|0|0|-|-"},
         {}},
        {"EXTGRP names the group when group-title is empty; a new EXTINF forgets it",
         "#EXTINF:-1 group-title=\" \",A\n#EXTGRP:Rock\nhttp://h.example/1\n"
         "#EXTGRP:Pop\n#EXTINF:-1,B\nhttp://h.example/2\n#EXTINF:-1 group-title=\"Jazz\",C\n#EXTGRP:Pop\nhttp://h.example/3\n",
         {"live|A|Rock|-|0|0|-|-", "live|B||-|0|0|-|-", "live|C|Jazz|-|0|0|-|-"},
         {}},
        {"a non-http line takes its directive and group with it",
         "#EXTINF:-1 group-title=\"G\",Lost\nrtsp://h.example/a\nhttp://h.example/b\n",
         {"live|b||-|0|0|-|-"},
         {}},
        {"unbalanced quotes split at the last quote followed by a comma",
         "#EXTINF:-1 tvg-name=\"Bad \"quote\" group-title=\"G\",Title, with comma\nhttp://h.example/1\n",
         {"live|Title, with comma|G|-|0|0|-|-"},
         {}},
        {"unbalanced quotes without a quote-comma split at the last comma",
         "#EXTINF:-1 tvg-name=\"x,Name\nhttp://h.example/1\n",
         {"live|Name||-|0|0|-|-"},
         {}},
        {"a later attribute replaces an earlier one; names are case-insensitive",
         "#EXTINF:-1 tvg-ID=\"one\" TVG-ID=\"two\" Group-Title=\"G1\" group-title=\"G2\",X\nhttp://h.example/1\n",
         {"live|X|G2|-|0|0|-|two"},
         {}},
        {"EXTINF without URL is replaced by the next one",
         "#EXTINF:-1 group-title=\"movies\"\n\n#EXTINF:-1,Real\nhttp://h.example/1\n",
         {"live|Real||-|0|0|-|-"},
         {}},
        {"upper-case scheme and white space around the URL",
         "#EXTINF:-1,Up\n  HTTPS://H.example/live/1  \n",
         {"live|Up||-|0|0|-|-"},
         {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const M3uList list = parseM3u(c.text);
        std::vector<std::string> entries;
        for (const M3uEntry& entry : list.entries) entries.push_back(describe(entry));
        // describe() leaves out the URL, so this comparison does not notice a changed address; the
        // next test checks that the line is kept as written.
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(list.guideUrls, c.guideUrls);
        EXPECT_FALSE(list.truncated);
    }
}

TEST(M3uParser, KeepsTheUrlLineAsWrittenAndCutsNamesTo300Units) {
    // The name measures 200 * 1 + 60 * 2 = 320 UTF-16 units but 200 * 2 + 60 * 4 = 640 bytes. A
    // cut to 300 units keeps the 200 letters and 50 of the emoji, so a limit counted in bytes or
    // code points would give another length.
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "ж";  // 2 bytes, 1 unit each
    for (int i = 0; i < 60; ++i) longName += "😀";  // 4 bytes, 2 units each
    const M3uList list = parseM3u("#EXTINF:-1," + longName + "\nhttp://u:p@h.example/a?x=1&y=2#frag\n");
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].url(), "http://u:p@h.example/a?x=1&y=2#frag");
    EXPECT_EQ(text::utf16Length(list.entries[0].name()), 300u);
    // The length alone would not show a cut inside a multi-byte sequence; the validity check does.
    EXPECT_TRUE(text::isValidUtf8(list.entries[0].name()));
}

TEST(M3uParser, CrlfAndLfGiveTheSameList) {
    const std::string lf = readFile(fs::path(ZUNO_FIXTURES_DIR) / "providers/m3u/mixed_catalog.m3u");
    std::string stripped;
    for (char c : lf) {
        if (c != '\r') stripped.push_back(c);
    }
    // Guards the test itself: if the fixture had no carriage returns, both sides would parse the
    // same text and the comparison would prove nothing.
    ASSERT_NE(lf, stripped);
    EXPECT_EQ(describeAll(parseM3u(lf)), describeAll(parseM3u(stripped)));
}

TEST(M3uParser, FeedingInPiecesParsesIdentically) {
    std::vector<std::pair<std::string, std::string>> sources = {
        {"fixture", readFile(fs::path(ZUNO_FIXTURES_DIR) / "providers/m3u/mixed_catalog.m3u")}};
    const fs::path real = fs::path(ZUNO_TESTDATA_DIR) / "m3u/iptv-org-streams-ru.raw.m3u";
    // The real playlist is an extra source. When it is absent the loop below still runs on the
    // fixture.
    if (test::haveTestData(real)) sources.emplace_back("real Cyrillic playlist", readFile(real));
    for (const auto& [label, text] : sources) {
        const std::vector<std::string> whole = describeAll(parseM3u(text));
        // One byte per push splits each multi-byte character and each CRLF pair. Seven bytes makes
        // the cuts fall at shifting places within lines, and 65536 puts many lines into one push.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
            SCOPED_TRACE(label + " in pieces of " + std::to_string(piece));
            M3uParser parser;
            // substr shortens the last piece to what is left, so the size of the text need not be
            // a multiple of the piece. finish() comes after the last push and delivers the list.
            for (std::size_t at = 0; at < text.size(); at += piece) parser.push(std::string_view(text).substr(at, piece));
            EXPECT_EQ(describeAll(parser.finish()), whole);
        }
    }
}

TEST(M3uParser, DropsEntriesBeyondTheLimit) {
    std::string text = "#EXTM3U\n";
    // The <= is deliberate: it writes one entry more than the limit, numbered 0 to maximumEntries.
    // The surplus one must be dropped and set truncated, which leaves maximumEntries - 1 as the
    // last number kept.
    for (std::size_t i = 0; i <= M3uParser::maximumEntries; ++i) {
        text += "#EXTINF:-1,C" + std::to_string(i) + "\nhttp://h.example/live/" + std::to_string(i) + "\n";
    }
    const M3uList list = parseM3u(text);
    // ASSERT rather than EXPECT, because back() below is undefined on an empty vector.
    ASSERT_EQ(list.entries.size(), M3uParser::maximumEntries);
    EXPECT_TRUE(list.truncated);
    EXPECT_EQ(list.entries.back().name(), "C" + std::to_string(M3uParser::maximumEntries - 1));
}

TEST(M3uParser, BadInputNeverBreaksIt) {
    struct Case {
        const char* name;
        std::string text;
        // npos means that no exact count is expected; the checks on each entry still apply.
        std::size_t entries;
    };
    // A fixed seed gives the same input on each run, and the output of mt19937 is laid down by the
    // standard, so a failure can be repeated on another platform.
    std::mt19937 random(20261215);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    std::string directives;
    for (int i = 0; i < 20000; ++i) {
        // Fragments that are harmless alone but join into half-finished directives: open quotes, a
        // marker without its last digits, single bytes that are not valid UTF-8, and line ends in
        // the middle of an attribute.
        const char* pieces[] = {"#EXTINF:", "\"", ",", "=", "tvg-name", "http://", "h.example/", "\n", " ", "S01E",
                                "1x0", "\xD0", "\xFF", "%", "/series/", ".mkv", "\r\n", "#EXTM3U url-tvg="};
        directives += pieces[random() % std::size(pieces)];
    }
    // The large cases hold 10 << 20 = 10485760 filler bytes in one line, which exposes buffering
    // or scanning whose cost grows faster than the length. The bad directive lines must not cost
    // the URL that follows them, hence a count of 1.
    const std::vector<Case> cases = {
        {"empty body", "", 0},
        {"random bytes", noise, std::string::npos},
        {"random directives", directives, std::string::npos},
        {"10 MB URL line", "http://h.example/" + std::string(10 << 20, 'a'), 1},
        {"10 MB directive line", "#EXTINF:-1 tvg-name=\"" + std::string(10 << 20, 'b') + "\nhttp://h.example/x", 1},
        {"10 MB of quotes", "#EXTINF:" + std::string(10 << 20, '"') + "\nhttp://h.example/x", 1},
        {"invalid UTF-8 in name and group",
         "#EXTINF:-1 group-title=\"\xC3\x28\",Bad \xE2\x82 name \xFF\nhttp://h.example/\xF0\x28\x8C\x28\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const M3uList list = parseM3u(c.text);
        if (c.entries != std::string::npos) {
            EXPECT_EQ(list.entries.size(), c.entries);
        }
        // These hold for whatever the parser accepts. The last case has invalid bytes in its URL
        // as well and still counts as one entry, so the stored address has to be valid UTF-8
        // although the input line was not.
        for (const M3uEntry& entry : list.entries) {
            EXPECT_FALSE(entry.name().empty());
            EXPECT_LE(text::utf16Length(entry.name()), 300u);
            EXPECT_TRUE(text::isValidUtf8(entry.name()));
            EXPECT_TRUE(text::isValidUtf8(entry.group()));
            EXPECT_TRUE(text::isValidUtf8(entry.url()));
        }
    }
}

// Lines that a reader would call stream addresses: what the parser should turn into entries.
std::size_t httpLines(const std::string& text) {
    // Counts independently of the parser by looking at the scheme prefix alone. It does not check
    // the host, so a match with the parser's count also relies on the playlists having no http
    // line that parseHttpUrl refuses.
    std::size_t count = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string lower = text::toLower(text::trim(line));
        if (lower.starts_with("http://") || lower.starts_with("https://")) ++count;
    }
    return count;
}

TEST(M3uParser, ReadsEveryRealPlaylist) {
    const std::vector<fs::path> files = realPlaylists();
    ZUNO_SKIP_WITHOUT_TEST_DATA(fs::path(ZUNO_TESTDATA_DIR) / "m3u");
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = readFile(file);
        const M3uList list = parseM3u(text);
        EXPECT_EQ(list.entries.size(), httpLines(text));
        EXPECT_FALSE(list.truncated);
        for (const M3uEntry& entry : list.entries) {
            ASSERT_FALSE(entry.name().empty());
            ASSERT_TRUE(text::isValidUtf8(entry.name()));
            if (entry.kind() == M3uKind::episode) {
                // An episode must carry a show, since an empty show makes the title rules give no
                // match. The number above zero is expected of these playlists; the patterns in
                // Reference would read E00 as 0.
                ASSERT_TRUE(entry.show().has_value());
                ASSERT_GT(entry.episode(), 0);
            }
        }
    }
}

TEST(M3uParser, RealPlaylistsGiveTheirKnownShape) {
    struct Case {
        const char* file;
        // In each row live, movies and episodes add up to entries, for example 21122 + 12 + 0 =
        // 21134. Keep the sum right when a count changes.
        std::size_t entries, live, movies, episodes, guideUrls;
    };
    const std::vector<Case> cases = {
        // 8 rtsp:// and mmsh:// entries dropped; 12 bare video files without a type become movies.
        {"iptv-org-all.m3u", 21134, 21122, 12, 0, 106},
        {"oddities/vod-xtream-m3u_plus-series-SxxEyy.alejo45-REDACTED.m3u", 520, 0, 0, 520, 0},
        // 1x01 on a .mp4 host becomes an episode at the end; links without extension stay live.
        {"oddities/vod-series-1x01-quoted-commas-in-tvg-logo-tvg-ID.JeffersonFrantz.m3u", 6, 3, 0, 3, 0},
        {"oddities/bom-extm3u-header-attrs.Gemorroj-M3uParser.m3u", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const fs::path file = fs::path(ZUNO_TESTDATA_DIR) / "m3u" / c.file;
        ZUNO_SKIP_WITHOUT_TEST_DATA(file);
        SCOPED_TRACE(c.file);
        const M3uList list = parseM3u(readFile(file));
        // Indexed by the numeric value of M3uKind, which must be 0 for live, 1 for movie and 2 for
        // episode. Reordering the enum would swap the counts, and a fourth kind would write past
        // the array.
        std::size_t counts[3] = {0, 0, 0};
        for (const M3uEntry& entry : list.entries) ++counts[static_cast<int>(entry.kind())];
        EXPECT_EQ(list.entries.size(), c.entries);
        EXPECT_EQ(counts[0], c.live);
        EXPECT_EQ(counts[1], c.movies);
        EXPECT_EQ(counts[2], c.episodes);
        EXPECT_EQ(list.guideUrls.size(), c.guideUrls);
    }
}

// ---------------------------------------------------------------------------------------------
// The episode and title rules.

TEST(M3uRules, MatchEpisode) {
    struct Case {
        const char* name;
        bool seriesGroup;
        std::optional<EpisodeMatch> expected;
    };
    // The refused rows mark the edges of the rules. "1x5" lacks the second digit needed after the
    // x. "S01E012345" has more than four digits, and a shorter match is refused because a digit
    // follows it. "MS01E02" has a letter directly before the S. "S01E02 Pilot" and "E07 Pilot"
    // leave no text for the show.
    const std::vector<Case> cases = {
        {"Breaking Bad S01E02", false, EpisodeMatch{"Breaking Bad", 1, 2}},
        {"Breaking Bad s01.e02 Pilot", false, EpisodeMatch{"Breaking Bad", 1, 2}},
        {"Breaking Bad S1 - E2", false, EpisodeMatch{"Breaking Bad", 1, 2}},
        {"Show S01 E01", false, EpisodeMatch{"Show", 1, 1}},
        {"The Office 1x05", false, EpisodeMatch{"The Office", 1, 5}},
        {"The Office 1x5", false, std::nullopt},
        {"Show S01E012345", false, std::nullopt},
        {"Lost Season 2 Episode 7", false, EpisodeMatch{"Lost", 2, 7}},
        {"Dark Staffel 3 Folge 8", false, EpisodeMatch{"Dark", 3, 8}},
        {"Бригада Сезон 1 Серия 5", false, EpisodeMatch{"Бригада", 1, 5}},
        {"La Casa T2 E3", false, EpisodeMatch{"La Casa", 2, 3}},
        {"Dark E07", false, std::nullopt},
        {"Dark E07", true, EpisodeMatch{"Dark", 1, 7}},
        {"Dark Ep.12", true, EpisodeMatch{"Dark", 1, 12}},
        {"Dark Серия 4", true, EpisodeMatch{"Dark", 1, 4}},
        {"S01E02 Pilot", false, std::nullopt},
        {"E07 Pilot", true, std::nullopt},
        {"|EN| Friends (1994) S03E04 HD", false, EpisodeMatch{"Friends", 3, 4}},
        {"FR: Lupin - S01E01", false, EpisodeMatch{"Lupin", 1, 1}},
        {"The Matrix (1999)", false, std::nullopt},
        {"Rocky 2", true, std::nullopt},
        {"Movie 2 (2015)", false, std::nullopt},
        {"MS01E02", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.seriesGroup ? " in a series group" : ""));
        const auto match = matchEpisode(c.name, c.seriesGroup);
        EXPECT_EQ(match.has_value(), c.expected.has_value());
        // The EXPECT above does not stop the test, so both sides are checked before they are
        // dereferenced.
        if (match && c.expected) {
            EXPECT_EQ(*match, *c.expected) << match->show << " " << match->season << "x" << match->episode;
        }
    }
}

TEST(M3uRules, EpisodeNameStripTagsAndPathExtension) {
    struct Case {
        const char* text;
        // No value means that the function finds nothing. The rows for stripTags need a value in
        // each case, since the loop dereferences it; an empty result is written "" there.
        std::optional<std::string> expected;
    };
    // The name is the text after the marker, cleaned by stripTags. From " - Cat's in the Bag
    // [2008] HD" the year and the quality tag go first, then the leading dash. If nothing is left
    // there is no name.
    const std::vector<Case> episodeNames = {
        {"Breaking Bad S01E02 Cat's in the Bag", "Cat's in the Bag"},
        {"Breaking Bad S01E02 - Cat's in the Bag [2008] HD", "Cat's in the Bag"},
        {"Breaking Bad S01E02", std::nullopt},
        {"Dark E07 - Secrets", "Secrets"},
        {"No marker here", std::nullopt},
    };
    for (const Case& c : episodeNames) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(episodeName(c.text), c.expected);
    }
    // Tags count only as whole words: "HD" goes, "HDR" stays. A country prefix has two or three
    // capitals, so "ABCD:" is kept. Runs of no-break spaces or tabs shrink to one plain space.
    const std::vector<Case> stripped = {
        {"  |EN| [VIP] Show (2019) 4K  - ", "Show"},
        {"UK: Channel | ", "Channel"},
        {"US - Channel", "Channel"},
        {"Film [1999] MULTI-SUB vostfr", "Film"},
        {"Film H.265 HEVC", "Film"},
        {"Film HDR", "Film HDR"},
        {"– Film –", "Film"},
        {"A\u00A0\u00A0B\t\tC", "A B C"},
        {"ABCD: lower", "ABCD: lower"},
        {"", ""},
    };
    for (const Case& c : stripped) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stripTags(c.text), *c.expected);
    }
    const std::vector<Case> extensions = {
        {"http://h/movie/1.MKV?token=a.b#x.y", "mkv"},
        {"http://h/a.b/file", std::nullopt},
        {"http://h/file.", std::nullopt},
        {"http://h/file.verylongext", std::nullopt},
        {"http://h/file.m3u8", "m3u8"},
        {"name.ts", "ts"},
        {"http://h.example", "example"},
        {"http://h/f.mp-4", std::nullopt},
    };
    for (const Case& c : extensions) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pathExtension(c.text), c.expected);
    }
}

TEST(M3uRules, SeriesGroups) {
    // The word must not follow a letter, so "TVSeries" is refused, but a digit before it is
    // accepted, as in "3series". Case is ignored for Cyrillic too.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Series", true}, {"TV Series | Drama", true}, {"NETFLIX SERIES", true}, {"Сериалы", true},
        {"СЕРИАЛЫ", true}, {"TVSeries", false}, {"Movies", false}, {"", false}, {"3series", true},
    };
    for (const auto& [group, expected] : cases) {
        SCOPED_TRACE(group);
        EXPECT_EQ(isSeriesGroup(group), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// The fast paths against the patterns they stand for, on every name of the real playlists.

struct Reference {
    // The delimiter "re" is needed because the pattern contains a closing parenthesis followed by
    // a quote, which would end a plain raw string. An attribute needs both quotes; neither x=="1"
    // nor an unterminated value matches.
    Regex attribute{R"re(([A-Za-z0-9_-]+)\s*=\s*"([^"]*)")re"};
    // Tried in this order, and the first pattern that matches anywhere in the text wins, even if a
    // later one would match further left. The separator before the marker belongs to the match: in
    // "Show S1E2" it starts at offset 4, on the space, and the show is what lies before it.
    std::vector<Regex> episode{
        Regex{R"re((?:^|[^A-Za-z0-9])S(\d{1,2})[\s._-]{0,3}E(\d{1,4})(?![0-9]))re", Regex::IgnoreCase},
        Regex{R"re((?:^|[^A-Za-z0-9])(\d{1,2})x(\d{2,3})(?![0-9]))re", Regex::IgnoreCase},
        Regex{R"re((?:^|[\s._|([-])(?:Season|Saison|Staffel|Temporada|Stagione|Сезон|T)[\s._]*(\d{1,2})[\s._,:-]*(?:Episode|Épisode|Episodio|Folge|Серия|Эпизод|Ep\.?|E)[\s._]*(\d{1,4})(?![0-9]))re",
              Regex::IgnoreCase}};
    // Has a single group, the episode number. Callers that need a season use 1.
    Regex bare{R"re((?:^|[\s._|([-])(?:Episode|Épisode|Episodio|Folge|Серия|Ep\.?|E)[\s._]*(\d{1,4})(?![0-9]))re",
               Regex::IgnoreCase};
    // The order matters. Removing years and quality tags can bare a separator at either end, so
    // the trimming of the ends comes after them, and white space is collapsed last. The prefix
    // pattern is case-sensitive, or ordinary short words before a colon would be taken for country
    // codes.
    std::vector<std::pair<Regex, const char*>> strip{
        {Regex{R"re(^\s*(?:\|[^|]{1,12}\|\s*|\[[^\]]{1,20}\]\s*|[A-Z]{2,3}\s*[:|-]\s+)+)re"}, ""},
        {Regex{R"re([([](?:19|20)\d{2}[)\]])re"}, " "},
        {Regex{R"re(\s(?:4K|UHD|FHD|HD|SD|HEVC|H\.?265|MULTI(?:-?SUB)?|VOSTFR|DUAL)(?=\s|$))re", Regex::IgnoreCase}, " "},
        {Regex{R"re([\s._\-|:–]+$)re"}, ""},
        {Regex{R"re(^[\s._\-|:–]+)re"}, ""},
        {Regex{R"re(\s+)re"}, " "}};

    std::string stripTags(std::string_view text) const {
        std::string current(text);
        for (std::size_t i = 0; i < strip.size(); ++i) {
            // These indexes refer to positions in strip: years, quality tags and white space can
            // occur several times, the others are anchored to one end. Adding or moving a pattern
            // means changing them. "Show (2001) [2002] (1800)" loses both years and becomes "Show
            // (1800)".
            const bool global = i == 1 || i == 2 || i == 5;
            current = strip[i].first.replace(current, strip[i].second, global);
        }
        return std::string(text::trim(current));
    }

    std::optional<EpisodeMatch> matchEpisode(std::string_view name, bool seriesGroup) const {
        for (const Regex& pattern : episode) {
            const auto match = pattern.search(name);
            if (!match) continue;
            std::string show = stripTags(name.substr(0, match->start()));
            // Ends the search instead of trying the next pattern: a marker at the very start, as
            // in "S01E02 Pilot", rules the title out as an episode.
            if (show.empty()) return std::nullopt;
            // The groups hold at most two and four digits, so the numbers fit an int.
            return EpisodeMatch{show, std::stoi(std::string(match->text(1))), std::stoi(std::string(match->text(2)))};
        }
        // A bare "E07" is too weak a sign on its own and counts only when the group already says
        // series.
        if (!seriesGroup) return std::nullopt;
        const auto match = bare.search(name);
        if (!match) return std::nullopt;
        std::string show = stripTags(name.substr(0, match->start()));
        if (show.empty()) return std::nullopt;
        return EpisodeMatch{show, 1, std::stoi(std::string(match->text(1)))};
    }

    std::optional<std::string> episodeName(std::string_view title) const {
        std::optional<RegexMatch> match;
        for (const Regex& pattern : episode) {
            // The assignment inside the condition keeps the winning match for use after the loop;
            // a failed search leaves it empty.
            if ((match = pattern.search(title))) break;
        }
        // Unlike matchEpisode, this tries the bare marker without asking about the group, so "Dark
        // E07 - Secrets" gives "Secrets" for any title passed in.
        if (!match) match = bare.search(title);
        if (!match) return std::nullopt;
        std::string rest = stripTags(title.substr(match->end()));
        if (rest.empty()) return std::nullopt;
        return rest;
    }
};

// Directive lines and titles of the real playlists plus hand-made corner cases.
std::vector<std::string> sampleTexts(bool directives) {
    // These go into both kinds of sample. Several aim at places where a hand-written scanner and a
    // regular expression easily part: Unicode case folding maps the long s to s and the Kelvin
    // sign to k, but not the full-width k. Others put non-ASCII letters, an emoji or unusual
    // spaces next to a marker, or use too many digits.
    std::vector<std::string> samples = {
        "a=\"1\"b = \"2\" c\u00A0=\u00A0\"3\" d= e=\"4", "x==\"1\" y=\"\" z=\"unterminated",
        "|EN| [4K] Show S1E2 FHD", "Show – S01E01 –", "Show  Saison 1 Épisode 2", "Show ſ01E02", "SHOW s01e02 HEVC",
        "Show (2001) [2002] (1800)", "  \u3000 Show \u2028 x", "Show.S01.E02.MULTI-SUB", "Show MULTISUB x", "AB -  Show",
        "ABCD: Show", "|toolongtagvalue| Show", "[a] [b] [c] Show", "Show 10x100 x", "Show 1x1000", "T1E1", "xT1 E1",
        "Temporada 2 Episodio 3", "Stagione 1 Ep. 4", "Show Эпизод 9", "Show_E_12", "Show(E3)", "Show|Ep 5",
        "Тайна S01E02", "Шоу ſ01E02", "ÉS01E02", "É S01E02", "😀S01E02 x", "Show 123x45 1x05", "Ж1x05", "a b c d e S1E1",
        "Show s1e2 S01E03", "Show ſ1 E2", "Show 4ｋ HD", "Show 4\u212A", "Show ſD x", "Show x ſd", "1x01", "S1E1",
    };
    for (const fs::path& file : realPlaylists()) {
        std::istringstream in(readFile(file));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.starts_with("#EXTINF")) continue;
            if (directives) {
                samples.push_back(line);
            } else {
                // A rough cut at the last comma, not the parser's own rule for titles. That is
                // enough here, because both sides of the comparison receive the same text.
                const std::size_t comma = line.rfind(',');
                if (comma != std::string::npos) samples.push_back(line.substr(comma + 1));
            }
        }
    }
    return samples;
}

// The parser reuses the verdict on a line's scheme and authority for the lines that follow
// with the same ones; the lines it keeps must be exactly those that parseHttpUrl accepts.
TEST(M3uFastPaths, UrlLinesAreKeptExactlyWhenTheyParse) {
    // The order is part of the test, since a reused verdict shows only between neighbours with the
    // same authority. The port 99999, beyond the valid range, comes twice in a row, and a path
    // with a control character stands between ordinary lines on port 8080, so that an outcome
    // caused by the path must not stick to the authority.
    const std::vector<std::string> lines = {
        "http://h.example/a", "http://h.example/b?x#y", "http://h.example", "http://h.example?q",
        "http://h.example#f", "http://h.example:8080/a", "http://h.example:99999/a", "http://h.example:99999/b",
        "http://h.example:8080/c\x01d", "http://h.example:8080/d", "http://h.exam ple/x", "http://h.exam ple/y",
        "http://u:p@h.example/a", "http://u:p@h.example/b", "http://[::1]:80/x", "http://[::1/x", "http://[fe80::1]/",
        "https://h.example/%", "HTTP://H.EXAMPLE/a", "http:/h.example/a", "http://", "http:///a", "http://:80/a",
        "http://h.example\\a", "ftp://h.example/a", "http://h.example:/a", "http://h.example:/b", "http://h.example/\x7f",
        "http://h.example%zz/a", "http://h.example%41/a", "https://h.example:443", "https://h.example:443/x",
    };
    std::string text;
    std::vector<std::string> expected;
    for (const std::string& line : lines) {
        text += line + "\n";
        // The expected list is computed by parseHttpUrl at run time, so the table needs no
        // verdicts and follows any change in that function.
        if (parseHttpUrl(line)) expected.push_back(line);
    }
    std::vector<std::string> kept;
    // The temporary list lives until the loop ends because the loop refers to its member; the URLs
    // are copied into strings that outlast it.
    for (const M3uEntry& entry : parseM3u(text).entries) kept.emplace_back(entry.url());
    EXPECT_EQ(kept, expected);
}

TEST(M3uFastPaths, AttributeScannerAgreesWithThePattern) {
    const Reference reference;
    for (const std::string& line : sampleTexts(true)) {
        std::vector<std::pair<std::string, std::string>> expected;
        for (const RegexMatch& match : reference.attribute.searchAll(line)) {
            expected.emplace_back(text::toLower(match.text(1)), std::string(match.text(2)));
        }
        // Compares pairs in order, with names in lower case and repeated names kept. That a later
        // attribute replaces an earlier one is therefore not decided in m3uAttributes.
        ASSERT_EQ(m3uAttributes(line), expected) << line;
    }
}

TEST(M3uFastPaths, TitleRulesAgreeWithThePatterns) {
    const Reference reference;
    for (const std::string& title : sampleTexts(false)) {
        SCOPED_TRACE(title);
        ASSERT_EQ(stripTags(title), reference.stripTags(title));
        ASSERT_EQ(episodeName(title), reference.episodeName(title));
        // Both values are needed: with false the bare marker must be ignored, with true it must be
        // found by the fast path and the pattern alike.
        for (const bool seriesGroup : {false, true}) {
            ASSERT_EQ(matchEpisode(title, seriesGroup), reference.matchEpisode(title, seriesGroup));
        }
    }
}

}  // namespace
}  // namespace zuno
