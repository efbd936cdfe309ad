// The nine string tables: complete, every message carries its arguments in every language,
// entries that read the same as English are the ones meant to, and counts take each language's
// plural forms.

#include "ui/strings/strings.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/records/error_text.h"
#include "data/records/user_message.h"
#include "data/records/validation.h"
#include "ui/strings/languages.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/plural_rules.h"

namespace zuno {
namespace {

// Every plain text, list item ("name[i]") and map value ("name.KEY") of a table by name.
std::map<std::string, std::string> flatten(const Strings& table) {
    // An ordered map under unique names lets two tables be compared entry by entry, whatever kind
    // of field each text came from.
    std::map<std::string, std::string> entries;
    // The visitor is a generic lambda because the entries have different types. It is instantiated
    // for each of them and picks its branch from the type alone.
    forEachEntry(table, [&](std::string_view name, const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        // The choice has to be made with if constexpr: in an ordinary if, the branches for the
        // other kinds would have to compile too, and a plain text cannot be unpacked into key and
        // text pairs.
        if constexpr (std::is_same_v<Value, Strings::Text>) {
            entries[std::string(name)] = value;
        } else if constexpr (std::is_same_v<Value, Strings::TextList>) {
            // The index becomes part of the name, so a list that is one item short shows up as a
            // missing name. Twelve months end at monthsShort[11].
            for (std::size_t i = 0; i < value.size(); ++i) entries[std::string(name) + "[" + std::to_string(i) + "]"] = value[i];
        } else {
            // Whatever is neither a Text nor a TextList ends up here, so a new kind of entry must
            // either iterate as key and text pairs or get a branch of its own.
            for (const auto& [key, text] : value) entries[std::string(name) + "." + key] = text;
        }
    });
    return entries;
}

// The returned views do not own their characters. They rely on the language list outliving the
// call.
std::vector<std::string_view> otherLanguages() {
    std::vector<std::string_view> codes;
    for (const LanguageInfo& language : supportedLanguages()) {
        if (language.code != "en") codes.push_back(language.code);
    }
    return codes;
}

TEST(StringTables, EveryTableHasEveryEntryWithTheEnglishShape) {
    const std::map<std::string, std::string> english = flatten(stringTable("en"));
    // These four anchors pin the English table itself. The loop below compares the others with
    // English, so a list shortened in all tables at once would still match. Index 11 being present
    // means at least twelve months, 15 at least sixteen faces and 7 at least eight colors.
    EXPECT_EQ(english.count("monthsShort[11]"), 1U);
    EXPECT_EQ(english.count("avatarFaceNames[15]"), 1U);
    EXPECT_EQ(english.count("avatarColorNames[7]"), 1U);
    EXPECT_EQ(english.count("trackLanguageNames.zh"), 1U);
    // English goes through the loop as well. Its names trivially match themselves, but its texts
    // still get the check for empty entries.
    for (const LanguageInfo& language : supportedLanguages()) {
        const std::map<std::string, std::string> entries = flatten(stringTable(language.code));
        std::set<std::string> names;
        for (const auto& [name, text] : entries) {
            names.insert(name);
            EXPECT_FALSE(text.empty()) << language.code << " " << name;
        }
        std::set<std::string> englishNames;
        for (const auto& [name, text] : english) englishNames.insert(name);
        // Comparing whole sets catches both directions: a key the translation lacks and a key it
        // has beyond English. The texts themselves play no part here.
        EXPECT_EQ(names, englishNames) << language.code << ": lists and map keys must match English";
    }
}

// Entries that read the same as in English on purpose: the name, aspect ratios, and loan words
// each language really uses. Any other equal entry is a text left untranslated.
TEST(StringTables, EntriesEqualToEnglishAreOnlyTheListedOnes) {
    // Names are written as flatten() builds them, with a dot before a map key and brackets around
    // a list index. These three are expected to equal English in each of the other languages.
    const std::set<std::string> everywhere{"appName", "aspectNames.WIDE", "aspectNames.CLASSIC"};
    // A language without loan words still has its row, with an empty set, because the lookup below
    // requires the key to exist.
    const std::map<std::string_view, std::set<std::string>> loanWords{
        {"ar", {}},
        {"de",
         {"syncPassphrase", "playlists", "trailer", "audio", "pause", "downloads", "sortName", "sortNameDesc",
          "avatarColorNames[0]", "libraryTabs.LIVE", "trackLanguageNames.hi", "trackLanguageNames.ta",
          "trackLanguageNames.te", "trackLanguageNames.ur"}},
        {"fr", {"playlists", "audio", "pause", "avatarColorNames[0]"}},
        {"es",
         {"audio", "downloadsTabSeries", "settingsGeneral", "libraryNames.SERIES", "libraryTabs.SERIES",
          "libraryNouns.SERIES", "sortTitlesShort.SERIES"}},
        {"it", {"syncPassphrase", "home", "password", "trailer", "audio"}},
        {"pt", {"playlists", "trailer", "downloads"}},
        {"ru", {}},
        {"el", {}},
    };
    const std::map<std::string, std::string> english = flatten(stringTable("en"));
    for (std::string_view code : otherLanguages()) {
        // A fresh copy for each language keeps the loan words of one from being allowed in the
        // next.
        std::set<std::string> expected = everywhere;
        // at() throws std::out_of_range for a code without a row, so adding a language means
        // adding a row above before this test can run through.
        expected.insert(loanWords.at(code).begin(), loanWords.at(code).end());
        std::set<std::string> same;
        for (const auto& [name, text] : flatten(stringTable(code))) {
            // The lookup assumes that English has the same names, which the shape test checks. An
            // extra entry in a translation would make at() throw here.
            if (text == english.at(name)) same.insert(name);
        }
        // Equality works both ways. A text left in English fails because it is not listed, and a
        // listed entry that has since been translated fails too, so the list has to be trimmed
        // along with the tables. For German, "pause" must still be the same word in both.
        EXPECT_EQ(same, expected) << code;
    }
}

// One call of a message with distinct arguments, and the renderings of those arguments that
// must appear in its text.
struct MessageCase {
    // Used in the failure output; the call itself is made by the lambda in the next field, so the
    // two have to be kept in step by hand.
    const char* name;
    // Takes the table as a parameter, so one case can be run against each language in turn.
    std::function<std::string(const Strings&)> call;
    // Substrings as they should appear in the text, not raw values: a status passed as 429 is
    // expected as "HTTP 429", and 5309 without a thousands separator.
    std::vector<std::string> arguments;
};

// Within a call no argument equals or contains another, so finding one cannot hide the loss of
// another. Counts such as 37 are chosen so that the digits have to appear: 1 or 2 would not do,
// since Arabic writes one and two episodes as a word without a number. A new message with
// arguments needs a row here to be covered.
const std::vector<MessageCase>& messageCases() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid and the lambdas are not rebuilt for each language.
    static const std::vector<MessageCase> cases{
        {"allEpisodesCount", [](const Strings& s) { return s.allEpisodesCount(37); }, {"37"}},
        {"aspectLabel", [](const Strings& s) { return s.aspectLabel("Xa"); }, {"Xa"}},
        {"avatarBackgroundNamed", [](const Strings& s) { return s.avatarBackgroundNamed("Xa"); }, {"Xa"}},
        {"avatarSummary", [](const Strings& s) { return s.avatarSummary("Xa", "Xb"); }, {"Xa", "Xb"}},
        {"avatarThemeAnimals", [](const Strings& s) { return s.avatarThemeAnimals(37); }, {"37"}},
        {"avatarThemeRobots", [](const Strings& s) { return s.avatarThemeRobots(37); }, {"37"}},
        {"clearPlaylistTitle", [](const Strings& s) { return s.clearPlaylistTitle("Xa"); }, {"Xa"}},
        {"crewRole", [](const Strings& s) { return s.crewRole("Xa"); }, {"Xa"}},
        {"dateTimeLabel", [](const Strings& s) { return s.dateTimeLabel(27, "Xa", 2031, "20:45"); },
         {"27", "Xa", "2031", "20:45"}},
        {"deleteProfileName", [](const Strings& s) { return s.deleteProfileName("Xa"); }, {"Xa"}},
        {"downloadDownloading", [](const Strings& s) { return s.downloadDownloading(37); }, {"37"}},
        {"downloadEpisodeMeta", [](const Strings& s) { return s.downloadEpisodeMeta(37, 43, "Xa"); }, {"37", "43", "Xa"}},
        {"downloadMovieMeta", [](const Strings& s) { return s.downloadMovieMeta("Xa"); }, {"Xa"}},
        {"downloadPaused", [](const Strings& s) { return s.downloadPaused(37); }, {"37"}},
        {"downloadProgressBytes", [](const Strings& s) { return s.downloadProgressBytes("Xa", "Xb", "Xc"); },
         {"Xa", "Xb", "Xc"}},
        {"downloadProgressBytesPlain", [](const Strings& s) { return s.downloadProgressBytesPlain("Xa"); }, {"Xa"}},
        {"downloadQueued", [](const Strings& s) { return s.downloadQueued(37); }, {"37"}},
        {"downloadRemoveAllTitle", [](const Strings& s) { return s.downloadRemoveAllTitle("Xa"); }, {"Xa"}},
        {"downloadSeason", [](const Strings& s) { return s.downloadSeason(37); }, {"37"}},
        {"downloadSeasonDone", [](const Strings& s) { return s.downloadSeasonDone(37); }, {"37"}},
        {"downloadSeasonProgress", [](const Strings& s) { return s.downloadSeasonProgress(37, 43); }, {"37", "43"}},
        {"downloadsEpisodes", [](const Strings& s) { return s.downloadsEpisodes(37); }, {"37"}},
        {"downloadsSeriesPending", [](const Strings& s) { return s.downloadsSeriesPending(37); }, {"37"}},
        {"downloadsStorage", [](const Strings& s) { return s.downloadsStorage("Xa"); }, {"Xa"}},
        {"episodeCode", [](const Strings& s) { return s.episodeCode(37, 43); }, {"37", "43"}},
        {"errDownloadRefused", [](const Strings& s) { return s.errDownloadRefused(429); }, {"HTTP 429"}},
        {"errLibrariesFailed", [](const Strings& s) { return s.errLibrariesFailed({"Xa", "Xb"}, "Xc"); },
         {"Xa", "Xb", "Xc"}},
        {"errPassphraseLength", [](const Strings& s) { return s.errPassphraseLength(37); }, {"37"}},
        {"errProviderHttp", [](const Strings& s) { return s.errProviderHttp(503); }, {"HTTP 503"}},
        {"errRequestLimit", [](const Strings& s) { return s.errRequestLimit(429, 47); }, {"HTTP 429", "47"}},
        {"errRequestsPaused", [](const Strings& s) { return s.errRequestsPaused(47); }, {"47"}},
        {"guideNext", [](const Strings& s) { return s.guideNext("Xa", "Xb"); }, {"Xa", "Xb"}},
        {"guideNow", [](const Strings& s) { return s.guideNow("Xa", "Xb", "Xc"); }, {"Xa", "Xb", "Xc"}},
        {"importCounts", [](const Strings& s) { return s.importCounts(37, 43, 5309); }, {"37", "43", "5309"}},
        {"importingLibrary", [](const Strings& s) { return s.importingLibrary("Xa"); }, {"Xa"}},
        {"languageDeviceDetail", [](const Strings& s) { return s.languageDeviceDetail("Xa"); }, {"Xa"}},
        {"lastRefreshed", [](const Strings& s) { return s.lastRefreshed("Xa"); }, {"Xa"}},
        {"minutesLeft", [](const Strings& s) { return s.minutesLeft(37); }, {"37"}},
        {"moreFrom", [](const Strings& s) { return s.moreFrom("Xa"); }, {"Xa"}},
        {"moreOptions", [](const Strings& s) { return s.moreOptions("Xa"); }, {"Xa"}},
        {"moreWith", [](const Strings& s) { return s.moreWith("Xa"); }, {"Xa"}},
        {"nextEpisodeTitle", [](const Strings& s) { return s.nextEpisodeTitle("Xa"); }, {"Xa"}},
        {"pairPhoneVisit", [](const Strings& s) { return s.pairPhoneVisit("Xa"); }, {"Xa"}},
        {"personDepartment", [](const Strings& s) { return s.personDepartment("Xa"); }, {"Xa"}},
        {"personEmpty", [](const Strings& s) { return s.personEmpty("Xa"); }, {"Xa"}},
        {"personTitlesCount", [](const Strings& s) { return s.personTitlesCount(37, "Xa"); }, {"37", "Xa"}},
        {"personTitlesLabel", [](const Strings& s) { return s.personTitlesLabel("Xa"); }, {"Xa"}},
        {"playEpisode", [](const Strings& s) { return s.playEpisode("Xa"); }, {"Xa"}},
        {"playbackCurrentSeason", [](const Strings& s) { return s.playbackCurrentSeason(37, 43); }, {"37", "43"}},
        {"profilesSynced", [](const Strings& s) { return s.profilesSynced("Xa"); }, {"Xa"}},
        {"reconnecting", [](const Strings& s) { return s.reconnecting(3, 5); }, {"3", "5"}},
        {"removeFrom", [](const Strings& s) { return s.removeFrom("Xa"); }, {"Xa"}},
        {"removePlaylistName", [](const Strings& s) { return s.removePlaylistName("Xa"); }, {"Xa"}},
        {"removedFrom", [](const Strings& s) { return s.removedFrom("Xa"); }, {"Xa"}},
        {"resumeAt", [](const Strings& s) { return s.resumeAt("Xa"); }, {"Xa"}},
        {"resumeEpisode", [](const Strings& s) { return s.resumeEpisode("Xa"); }, {"Xa"}},
        {"runtimeMinutes", [](const Strings& s) { return s.runtimeMinutes(37); }, {"37"}},
        {"searchDirectedBy", [](const Strings& s) { return s.searchDirectedBy("Xa"); }, {"Xa"}},
        {"searchGenre", [](const Strings& s) { return s.searchGenre("Xa"); }, {"Xa"}},
        {"searchHint", [](const Strings& s) { return s.searchHint("Xa"); }, {"Xa"}},
        {"searchNoResults", [](const Strings& s) { return s.searchNoResults("Xa", "Xb"); }, {"Xa", "Xb"}},
        {"searchWith", [](const Strings& s) { return s.searchWith("Xa"); }, {"Xa"}},
        {"seasonEpisodesCount", [](const Strings& s) { return s.seasonEpisodesCount(37, 43); }, {"37", "43"}},
        {"settingsFor", [](const Strings& s) { return s.settingsFor("Xa"); }, {"Xa"}},
        {"showGuide", [](const Strings& s) { return s.showGuide("Xa"); }, {"Xa"}},
        {"speedLabel", [](const Strings& s) { return s.speedLabel("1.25"); }, {"1.25"}},
        {"startupElapsed", [](const Strings& s) { return s.startupElapsed(37); }, {"37"}},
        {"syncCodeSent", [](const Strings& s) { return s.syncCodeSent("Xa"); }, {"Xa"}},
        {"syncLastSynced", [](const Strings& s) { return s.syncLastSynced("Xa"); }, {"Xa"}},
        {"syncSignedInAs", [](const Strings& s) { return s.syncSignedInAs("Xa"); }, {"Xa"}},
        {"toggleFavorite", [](const Strings& s) { return s.toggleFavorite("Xa"); }, {"Xa"}},
        {"trackChannels", [](const Strings& s) { return s.trackChannels(37); }, {"37"}},
        {"trackFallback", [](const Strings& s) { return s.trackFallback("Xa", 37); }, {"Xa", "37"}},
        {"upNextIn", [](const Strings& s) { return s.upNextIn(37); }, {"37"}},
        {"watchAs", [](const Strings& s) { return s.watchAs("Xa"); }, {"Xa"}},
    };
    return cases;
}

TEST(StringTables, EveryMessageCarriesItsArgumentsInEveryLanguage) {
    for (const LanguageInfo& language : supportedLanguages()) {
        const Strings& table = stringTable(language.code);
        for (const MessageCase& message : messageCases()) {
            // The rendered text is kept in a variable because the failure output prints it next to
            // the argument that got lost.
            const std::string text = message.call(table);
            for (const std::string& argument : message.arguments) {
                // Looks for presence and not position, since word order differs between languages
                // and a translation may put its arguments in another order than English.
                EXPECT_NE(text.find(argument), std::string::npos)
                    << language.code << " " << message.name << " lost " << argument << ": " << text;
            }
        }
    }
}

// Messages keyed by a library or content kind agree their words with it: each key gives its
// own text. Known roles and departments are translated; unknown ones pass through (above).
TEST(StringTables, KeyedMessagesGiveOneTextPerKey) {
    using ByKey = std::function<std::string(const Strings&, std::string_view)>;
    // These four take a library key, one of LIVE, MOVIES and SERIES. They share one signature so
    // that the loop below can treat them alike.
    const std::vector<std::pair<const char*, ByKey>> libraryMessages{
        {"allLibrary", [](const Strings& s, std::string_view key) { return s.allLibrary(key); }},
        {"noCategoryResults", [](const Strings& s, std::string_view key) { return s.noCategoryResults(key); }},
        {"searchLibrary", [](const Strings& s, std::string_view key) { return s.searchLibrary(key); }},
        {"showAllLibrary", [](const Strings& s, std::string_view key) { return s.showAllLibrary(key); }},
    };
    // Kept apart from the list above because its keys are content kinds: MOVIE in the singular,
    // and EPISODE, which is not a library.
    const ByKey providerLibrary = [](const Strings& s, std::string_view key) { return s.providerLibrary(key); };
    for (const LanguageInfo& language : supportedLanguages()) {
        const Strings& table = stringTable(language.code);
        for (const auto& [name, message] : libraryMessages) {
            // A set drops duplicates, so three texts remain only if all three differ. If two keys
            // shared a wording, the size would be 2.
            const std::set<std::string> texts{message(table, "LIVE"), message(table, "MOVIES"), message(table, "SERIES")};
            EXPECT_EQ(texts.size(), 3U) << language.code << " " << name;
        }
        // The same test by set size, with four kinds: an episode must not read like its series.
        const std::set<std::string> kinds{providerLibrary(table, "MOVIE"), providerLibrary(table, "SERIES"),
                                          providerLibrary(table, "EPISODE"), providerLibrary(table, "LIVE")};
        EXPECT_EQ(kinds.size(), 4U) << language.code << " providerLibrary";
        // English is left out because the keys are English words themselves, so its own table may
        // rightly give them back unchanged.
        if (language.code != "en") {
            EXPECT_NE(table.crewRole("Director"), "Director") << language.code;
            EXPECT_NE(table.personDepartment("Acting"), "Acting") << language.code;
        }
    }
}

TEST(StringTables, EnglishMessagesReadAsSpecified) {
    const Strings& s = stringTable("en");
    // Whole sentences are compared here, including curly quotes and middle dots, so changing an
    // English text means changing its row. Counts appear on both sides of the singular: 1 second
    // and 5 seconds, 1 episode and 2 episodes. downloadProgressBytes adds "/s" itself, so "5 MB"
    // is passed and "5 MB/s" comes out; errLibrariesFailed joins the names with a comma.
    const std::vector<std::pair<std::string, std::string>> cases{
        {s.upNextIn(1), "Playing in 1 second"},
        {s.upNextIn(5), "Playing in 5 seconds"},
        {s.removedFrom("Favorites"), "Removed from Favorites"},
        {s.moreOptions("Heat"), "More options for Heat"},
        {s.errRequestsPaused(30), "Provider requests are paused. Try again in 30 seconds."},
        {s.errRequestLimit(429, 600),
         "Provider request limit reached (HTTP 429). Sync stopped; try again in 600 seconds."},
        {s.errDownloadRefused(403),
         "The provider refused the download (HTTP 403). Another device may be using the connection."},
        {s.downloadProgressBytes("1.2 GB", "3.4 GB", "5 MB"), "1.2 GB of 3.4 GB · 5 MB/s"},
        {s.downloadsEpisodes(1), "1 episode"},
        {s.downloadsEpisodes(2), "2 episodes"},
        {s.personTitlesCount(1, "Home"), "1 title in Home"},
        {s.searchNoResults("abc", "Home"), "Nothing matches “abc” in Home"},
        {s.allLibrary("MOVIES"), "All movies"},
        {s.providerLibrary("LIVE"), "Live · Provider library"},
        {s.errLibrariesFailed({"Live TV", "Series"}, "The provider returned an incomplete catalog."),
         "Live TV, Series refresh failed. The provider returned an incomplete catalog."},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(PluralRules, CategoriesPerLanguage) {
    using enum PluralCategory;
    // The count is a long long here, while the phrases in the next test take an int.
    struct Case {
        std::string_view language;
        long long n;
        PluralCategory category;
    };
    // Russian looks at the last two digits before the last one: 22 is few, but 12 and 112 are
    // many. Arabic goes by the remainder of 100 for its larger groups, so 103 is few like 3, yet
    // two is for 2 itself and 102 is other. French and Portuguese count 0 as one. An unknown code
    // still gets one for 1, and a negative number is classed by its magnitude, -21 like 21.
    const std::vector<Case> cases{
        {"en", 0, other}, {"en", 1, one},     {"en", 2, other},    {"de", 1, one},      {"de", 11, other},
        {"it", 1, one},   {"es", 1, one},     {"el", 1, one},      {"el", 21, other},   {"fr", 0, one},
        {"fr", 1, one},   {"fr", 2, other},   {"pt", 0, one},      {"pt", 2, other},    {"ru", 1, one},
        {"ru", 3, few},   {"ru", 5, many},    {"ru", 11, many},    {"ru", 12, many},    {"ru", 21, one},
        {"ru", 22, few},  {"ru", 112, many},  {"ru", 0, many},     {"ar", 0, zero},     {"ar", 1, one},
        {"ar", 2, two},   {"ar", 3, few},     {"ar", 10, few},     {"ar", 11, many},    {"ar", 99, many},
        {"ar", 100, other}, {"ar", 102, other}, {"ar", 103, few},  {"xx", 1, one},      {"ru", -21, one},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PluralRules::category(c.language, c.n), c.category) << c.language << " " << c.n;
    }
}

// Checks the step after the category: that each table attaches the right noun form to it, and
// whether the number is written at all.
TEST(PluralRules, CountPhrasesTakeTheLanguagesForms) {
    struct Case {
        std::string_view language;
        int n;
        std::string expected;
    };
    // Arabic 1 and 2 are expressed by the noun alone, without digits; from 3 on the number
    // returns. Zero is singular in French but plural in Spanish. Russian 21 takes the form of 1,
    // while 11 takes that of 5.
    const std::vector<Case> cases{
        {"ru", 1, "1 серия"},      {"ru", 3, "3 серии"},       {"ru", 5, "5 серий"},     {"ru", 11, "11 серий"},
        {"ru", 21, "21 серия"},    {"ru", 22, "22 серии"},     {"ru", 112, "112 серий"}, {"ar", 1, "حلقة"},
        {"ar", 2, "حلقتان"},       {"ar", 3, "3 حلقات"},       {"ar", 11, "11 حلقة"},    {"ar", 100, "100 حلقة"},
        {"fr", 0, "0 épisode"},    {"fr", 2, "2 épisodes"},    {"el", 1, "1 επεισόδιο"}, {"el", 2, "2 επεισόδια"},
        {"de", 1, "1 Folge"},      {"de", 2, "2 Folgen"},      {"pt", 1, "1 episódio"},  {"es", 0, "0 episodios"},
    };
    for (const Case& c : cases) {
        // The table is fetched by code and not through the current selection, so this test neither
        // depends on nor changes what selectStrings() last set.
        EXPECT_EQ(stringTable(c.language).downloadsEpisodes(c.n), c.expected) << c.language << " " << c.n;
    }
    // The Arabic accusative after 11..99 where it differs from the singular's letters.
    EXPECT_EQ(stringTable("ar").personTitlesCount(11, "X"), "11 عنوانًا في X");
    // 101 is past the 11 to 99 range and has a remainder of 1, so it falls to the general form,
    // without the accusative ending seen at 11.
    EXPECT_EQ(stringTable("ar").personTitlesCount(101, "X"), "101 عنوان في X");
}

TEST(Languages, TheNineInTheirOrder) {
    std::vector<std::string_view> codes;
    for (const LanguageInfo& language : supportedLanguages()) {
        codes.push_back(language.code);
        // Compares two booleans, so the flag is checked in both directions: set for Arabic and
        // unset for the other eight.
        EXPECT_EQ(language.rightToLeft, language.code == "ar") << language.code;
    }
    // The parentheses around the vector are needed: the preprocessor would otherwise take the
    // commas inside the braces as separators between macro arguments.
    EXPECT_EQ(codes, (std::vector<std::string_view>{"en", "ar", "de", "fr", "es", "it", "pt", "ru", "el"}));
    EXPECT_EQ(languageInfo("el").nativeName, "Ελληνικά");
    EXPECT_EQ(languageInfo("ar").nativeName, "العربية");
    // An unknown or empty code gets the English entry, so callers have a usable language even
    // then. Use parseLanguage() where an unknown code must be told apart.
    EXPECT_EQ(languageInfo("xx").code, "en");
    EXPECT_EQ(languageInfo("").code, "en");
}

TEST(Languages, ParseLanguageTakesOnlyAnExactCode) {
    EXPECT_EQ(parseLanguage("de"), "de");
    EXPECT_EQ(parseLanguage("el"), "el");
    // Nothing is normalized: upper case, a region, a leading space and the old subtag iw are each
    // refused. Loose spellings are handled by languageFromLocales(), which accepts "PT-br".
    for (std::string_view value : {"", "DE", "de-AT", " de", "iw", "xx"}) {
        EXPECT_EQ(parseLanguage(value), std::nullopt) << value;
    }
}

TEST(Languages, DeviceLanguageIsTheFirstSupportedPreferredLocale) {
    struct Case {
        std::vector<std::string> locales;
        std::string expected;
    };
    // The list is walked in order of preference and unsupported entries are skipped: zh_CN is
    // passed over and el_GR gives el. What follows the language is ignored, be it a region, an
    // encoding or a modifier, and so is case. C and POSIX name no language. When nothing fits, or
    // the list is empty, the answer is en.
    const std::vector<Case> cases{
        {{"de_AT.UTF-8", "de_AT", "de", "C"}, "de"},
        {{"iw_IL.UTF-8", "iw", "fr_FR"}, "fr"},  // Hebrew (from its old subtag) is not offered
        {{"iw"}, "en"},
        {{"in_ID", "id"}, "en"},
        {{"mo"}, "en"},  // Moldavian is Romanian today, which is not offered either
        {{"PT-br"}, "pt"},
        {{"ru@latin"}, "ru"},
        {{"C", "POSIX"}, "en"},
        {{}, "en"},
        {{"ar_EG.UTF-8"}, "ar"},
        {{"zh_CN", "el_GR"}, "el"},
    };
    for (const Case& c : cases) {
        // The empty list is one of the rows, and front() on an empty vector is undefined, so the
        // label has to be chosen first.
        EXPECT_EQ(languageFromLocales(c.locales), c.expected) << (c.locales.empty() ? "" : c.locales.front());
    }
}

TEST(Languages, SelectingATableFallsBackToEnglish) {
    // Returns the code that took effect, which differs from the one asked for when that is
    // unknown.
    EXPECT_EQ(selectStrings("ru"), "ru");
    // Compares addresses: the current table is the very object stringTable() returns, not a copy
    // with equal texts.
    EXPECT_EQ(&currentStrings(), &stringTable("ru"));
    EXPECT_EQ(currentStrings().back, "Назад");
    // Russian is selected at this point, so the step shows that an unknown code moves the
    // selection to English and does not leave the previous language in place. It also leaves
    // English selected for the tests that follow.
    EXPECT_EQ(selectStrings("xx"), "en");
    EXPECT_EQ(currentLanguage(), "en");
    EXPECT_EQ(currentStrings().back, "Back");
}

// Errors carry the key of their entry; the current table says it, with the error's numbers.
TEST(LocalizedMessage, AKeyedMessageIsLookedUpInTheCurrentTable) {
    // Declared outside the try block so that the message outlives the exception; the first row
    // below uses it.
    UserMessage refused;
    try {
        // The false condition makes check() throw, which gives a message that has taken the real
        // path through an exception. If nothing were thrown, the checks in the handler would be
        // skipped and refused would keep its default value.
        check(false, errorText::profileNameInUse);
    } catch (const ValidationError& error) {
        refused = error.userMessage();
        // EXPECT_STREQ needs null-terminated pointers. The temporary string provides one and lives
        // until the comparison is done.
        EXPECT_STREQ(error.what(), std::string(errorText::profileNameInUse).c_str()) << "what() stays English";
    }
    // The language is the one selected before the lookup; the expected text is worked out in
    // advance.
    struct Case {
        std::string_view language;
        UserMessage message;
        std::string expected;
    };
    // The rows are built before the loop selects a language, so the translation has to happen
    // inside localizeUserMessage(): MOVIES and SERIES become Filme and Serien there. A key with
    // its numbers picks the entry, and the text passed along is the fallback. "as raised" is a
    // made-up text, so getting it back means the message's own words were used. The entry need not
    // share the constant's name: pairExpired leads to pairExpiredTitle.
    const std::vector<Case> cases{
        {"de", refused, stringTable("de").errProfileNameInUse},
        {"ar", UserMessage(errorText::tmdbRateLimited), stringTable("ar").errTmdbRateLimited},
        {"el", UserMessage(errorText::providerHttpKey, {503}, errorText::providerHttp(503)),
         stringTable("el").errProviderHttp(503)},
        {"ru", UserMessage(errorText::requestLimitKey, {429, 121}, errorText::requestLimit(429, 121)),
         stringTable("ru").errRequestLimit(429, 121)},
        {"fr", UserMessage(errorText::requestLimitKey, {429}, "as raised"), "as raised"},  // a number missing
        {"fr", UserMessage("errNoSuchEntry", {}, "as raised"), "as raised"},
        {"it", UserMessage(errorText::pairExpired), stringTable("it").pairExpiredTitle},
        {"de", UserMessage(errorText::syncUnavailable), stringTable("de").syncUnavailable},
        {"fr", UserMessage("Timed out"), "Timed out"},
        {"en", UserMessage(errorText::connect), std::string(errorText::connect)},
        // An import that stored some libraries: their names and the last failure, both in the
        // table's words; a failure without a key keeps its own text; numbers that do not read
        // leave the English text.
        {"de", librariesFailedMessage({Library::MOVIES, Library::SERIES}, providerHttpMessage(503)),
         stringTable("de").errLibrariesFailed({"Filme", "Serien"}, stringTable("de").errProviderHttp(503))},
        {"ar", librariesFailedMessage({Library::LIVE}, UserMessage("Timed out")),
         stringTable("ar").errLibrariesFailed({"التلفزيون المباشر"}, "Timed out")},
        {"en", librariesFailedMessage({Library::LIVE, Library::MOVIES}, errorText::incompleteCatalog),
         "Live TV, Movies refresh failed. The provider returned an incomplete catalog."},
        {"fr", UserMessage(errorText::librariesFailedKey, {2, 1}, "as raised"), "as raised"},
        {"fr", UserMessage(errorText::librariesFailedKey, {1, 7}, "Movies refresh failed. x"), "Movies refresh failed. x"},
    };
    for (const Case& c : cases) {
        // Must come before the call below, which takes no table and reads the current one.
        selectStrings(c.language);
        EXPECT_EQ(localizeUserMessage(c.message), c.expected) << c.language << " " << c.message.text;
    }
    // The selection is shared by the whole process and outlasts the test. The last row leaves
    // French selected, so English is put back for tests that run later.
    selectStrings("en");
}

}  // namespace
}  // namespace zuno
