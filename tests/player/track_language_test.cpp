/*
 * Checks how track language codes are normalised and turned into display names. Two tests run
 * tables of inputs against expected results, one of them with a small hand-made name table. The
 * last test uses the program's own interface strings and switches their language while holding on
 * to one name source.
 */
#include "player/track_language.h"
#include "player/track_language_names.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/strings/strings.h"

namespace zuno {
namespace {

using Code = std::optional<std::string>;

TEST(TrackLanguage, NormalizeLanguage) {
    // Each pair is an input and its expected result. A known three-letter code becomes the
    // two-letter one, so ger and deu both give de, while an unknown one is only lower-cased. Parts
    // after the first separator keep their case: XYZ-ab gives xyz-ab.
    const std::vector<std::pair<Code, Code>> cases = {
        {std::nullopt, std::nullopt}, {"", std::nullopt}, {"und", std::nullopt},
        {"Und", "und"},       // only the exact lower-case code is undetermined
        {"ENG", "en"},        {"eng", "en"},     {"en", "en"},       {"ger", "de"},     {"deu", "de"},
        {"pt_BR", "pt-BR"},   {"fre-CA", "fr-CA"}, {"en-us", "en-us"}, {"en-US", "en-US"},
        {"zh_Hant_TW", "zh-Hant-TW"}, {"xyz", "xyz"}, {"XYZ-ab", "xyz-ab"}, {"chi", "zh"},
        {"en-", "en-"},       {"-US", "-US"},
    };
    for (const auto& [code, normal] : cases) EXPECT_EQ(normalizeLanguage(code), normal) << code.value_or("(none)");
}

TEST(TrackLanguage, LanguageNameFromTheTable) {
    // std::less<> lets find take the string_view directly, without building a string.
    const std::map<std::string, std::string, std::less<>> english = {
        {"de", "German"}, {"en", "English"}, {"zh", "Chinese"}, {"pt", "Portuguese"}};
    LanguageNameTable table = [&](std::string_view code) -> std::optional<std::string> {
        auto found = english.find(code);
        if (found == english.end()) return std::nullopt;
        return found->second;
    };
    // A code that is not in the table comes back as it was given, so Und keeps its capital here
    // although normalizeLanguage lowers it.
    const std::vector<std::pair<Code, Code>> cases = {
        {std::nullopt, std::nullopt}, {"", std::nullopt}, {"und", std::nullopt},
        {"ger", "German"}, {"GER", "German"}, {"en-US", "English"}, {"chi", "Chinese"}, {"zh-Hant", "Chinese"},
        {"pt_BR", "pt_BR"},  // "_" is not a separator for names
        {"tlh", "tlh"},      {"Und", "Und"},
    };
    for (const auto& [code, display] : cases) EXPECT_EQ(languageName(code, table), display) << code.value_or("(none)");
}

TEST(TrackLanguage, NamesComeFromTheCurrentInterfaceLanguage) {
    selectStrings("en");
    const auto names = currentTrackLanguageNames();
    EXPECT_EQ(languageName("ger", names), "German");
    EXPECT_EQ(languageName("chi", names), "Chinese");
    EXPECT_EQ(languageName("zh-Hant", names), "Chinese");
    EXPECT_EQ(languageName("tlh", names), "tlh");
    selectStrings("de");
    // names was fetched while English was selected, so this holds only if the lookup follows the
    // current language at each call.
    EXPECT_EQ(languageName("eng", names), "Englisch");
    // The selection is not tied to this test, so it is put back for whatever runs next.
    selectStrings("en");
}

}  // namespace
}  // namespace zuno
