/*
 * Pins the text form of journal keys in both directions: JournalKeys turns ids and a content kind
 * into a compact JSON array, and parseJournalKey turns such text back into a typed entry or gives
 * nothing. The first two tests fix the exact bytes written and the round trip. The last two feed
 * the parser hand-written text, to mark where tolerance ends and refusal begins. Each test is a
 * table of named rows walked by one loop, and the name is printed when a row fails.
 */
#include "data/sync/sync_journal.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(JournalKeys, BuildsTheCompactArrayOfEveryForm) {
    struct Case {
        const char* name;
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"profile", JournalKeys::profile("p1"), R"(["profile","p1"])"},
        {"playlist", JournalKeys::playlist("pl1"), R"(["playlist","pl1"])"},
        {"progress", JournalKeys::progress("p1", "pl1", "pl1:movie:42", ContentKind::MOVIE),
         R"(["progress","p1","pl1","pl1:movie:42","MOVIE"])"},
        {"favorite", JournalKeys::favorite("p1", "pl1", "pl1:series:7", ContentKind::SERIES),
         R"(["favorite","p1","pl1","pl1:series:7","SERIES"])"},
        {"favoriteEpisode", JournalKeys::favorite("p1", "pl1", "pl1:episode:9", ContentKind::EPISODE),
         R"(["favorite","p1","pl1","pl1:episode:9","EPISODE"])"},
        {"progressLive", JournalKeys::progress("p1", "pl1", "pl1:live:3", ContentKind::LIVE),
         R"(["progress","p1","pl1","pl1:live:3","LIVE"])"},
        {"preferences", JournalKeys::preferences("p1"), R"(["preferences","p1"])"},
        {"sorting", JournalKeys::sorting("p1"), R"(["sorting","p1"])"},
        {"profileSettings", JournalKeys::profileSettings("p1"), R"(["profileSettings","p1"])"},
        {"settings", JournalKeys::settings(), R"(["settings"])"},
        {"quoteAndBackslash", JournalKeys::profile("a\"b\\c"), R"(["profile","a\"b\\c"])"},
        {"unicodeStaysRaw", JournalKeys::playlist("Café ☕"), "[\"playlist\",\"Café ☕\"]"},
        {"controlCharacters", JournalKeys::profile("a\nb\x01"), R"(["profile","a\nb\u0001"])"},
        {"emptyId", JournalKeys::sorting(""), R"(["sorting",""])"},
        {"malformedUtf8", JournalKeys::profile("a\xff"), "[\"profile\",\"a\xEF\xBF\xBD\"]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key, c.expected) << c.name;
    }
}

// Guards against the builder and the parser drifting apart, since a change to only one of them
// breaks a row here.
TEST(JournalKeys, EveryBuiltKeyParsesBackToItsEntry) {
    struct Case {
        const char* name;
        std::string key;
        JournalEntry expected;
    };
    // Holds quotes, a backslash and a non-ASCII letter, so an id survives only if escaping and
    // unescaping are exact inverses.
    const std::string odd = "id \"with\" \\ and ü";
    const std::vector<Case> cases = {
        {"profile", JournalKeys::profile(odd), ProfileEntry{odd}},
        {"playlist", JournalKeys::playlist(odd), PlaylistEntry{odd}},
        {"progress", JournalKeys::progress("p", "pl", "pl:x", ContentKind::EPISODE),
         RecordEntry{false, "p", "pl", "pl:x", ContentKind::EPISODE}},
        {"favorite", JournalKeys::favorite("p", "pl", odd, ContentKind::LIVE),
         RecordEntry{true, "p", "pl", odd, ContentKind::LIVE}},
        {"preferences", JournalKeys::preferences(odd), PreferencesEntry{odd}},
        {"sorting", JournalKeys::sorting(odd), SortingEntry{odd}},
        {"profileSettings", JournalKeys::profileSettings(odd), ProfileSettingsEntry{odd}},
        {"settings", JournalKeys::settings(), SettingsEntry{}},
    };
    for (const auto& c : cases) {
        auto entry = parseJournalKey(c.key);
        // The optional must be checked before it is dereferenced. A failed ASSERT leaves the test
        // at once, so the rows after it are not tried.
        ASSERT_TRUE(entry.has_value()) << c.name;
        EXPECT_EQ(*entry, c.expected) << c.name;
    }
}

TEST(ParseJournalKey, ReadsKeysWrittenElsewhereAndFallsBackToMovie) {
    struct Case {
        const char* name;
        std::string key;
        JournalEntry expected;
    };
    // Kind names match by exact case: "series" in lower case is as unknown as "PODCAST", and both
    // become MOVIE instead of losing the entry. Whitespace between elements and surplus trailing
    // elements do not matter either.
    const std::vector<Case> cases = {
        {"favoriteSeries", R"(["favorite","p","pl","pl:1","SERIES"])",
         RecordEntry{true, "p", "pl", "pl:1", ContentKind::SERIES}},
        {"unknownKindIsMovie", R"(["favorite","p","pl","pl:1","PODCAST"])",
         RecordEntry{true, "p", "pl", "pl:1", ContentKind::MOVIE}},
        {"lowerCaseKindIsMovie", R"(["progress","p","pl","pl:1","series"])",
         RecordEntry{false, "p", "pl", "pl:1", ContentKind::MOVIE}},
        {"spacedJson", R"([ "sorting" , "p" ])", SortingEntry{"p"}},
        {"extraElementsIgnored", R"(["profile","p","more"])", ProfileEntry{"p"}},
        {"settingsWithExtra", R"(["settings","x"])", SettingsEntry{}},
    };
    for (const auto& c : cases) {
        auto entry = parseJournalKey(c.key);
        ASSERT_TRUE(entry.has_value()) << c.name;
        EXPECT_EQ(*entry, c.expected) << c.name;
    }
}

TEST(ParseJournalKey, GivesNoneForAnythingElse) {
    struct Case {
        const char* name;
        std::string key;
    };
    // The form name and the element count are strict where the kind is lenient. A favorite needs
    // five elements, so the row with four is refused, and a null kind is refused although an
    // unknown kind text would be read as MOVIE. Text that is not JSON must give an empty result
    // too, because an exception would fail the test.
    const std::vector<Case> cases = {
        {"unknownForm", R"(["watchlist","p"])"},
        {"formCaseMatters", R"(["Profile","p"])"},
        {"emptyArray", "[]"},
        {"oneIdFormWithoutId", R"(["profile"])"},
        {"favoriteTooShort", R"(["favorite","p","pl","pl:1"])"},
        {"progressTooShort", R"(["progress","p"])"},
        {"nonTextElement", R"(["profile",7])"},
        {"nonTextKind", R"(["favorite","p","pl","pl:1",null])"},
        {"nonTextForm", R"([1,"p"])"},
        {"jsonObject", R"({"profile":"p"})"},
        {"jsonText", R"("settings")"},
        {"notJson", "settings"},
        {"truncated", R"(["profile","p")"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parseJournalKey(c.key).has_value()) << c.name;
    }
}

}  // namespace
}  // namespace zuno
