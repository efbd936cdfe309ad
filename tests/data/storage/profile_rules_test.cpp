/*
 * Checks the rules for profile names, avatar codes, poster sizes and track languages as plain
 * calls with expected results, without opening a database. The cases sit mostly at the limits,
 * where a value is just accepted or just refused.
 */
#include "data/storage/profile_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/records/playback_rules.h"
#include "data/records/validation.h"
#include "data/storage/poster_size_rules.h"

namespace zuno {
namespace {

// Turns both outcomes into one string so that a table can hold them side by side. The prefix keeps
// an accepted name from being mistaken for a message.
std::string nameOutcome(const std::string& text) {
    try {
        return "ok:" + ProfileRules::name(text);
    } catch (const ValidationError& error) {
        return error.message();
    }
}

TEST(ProfileRulesTest, Names) {
    struct Case {
        std::string text;
        std::string outcome;
    };
    // The emoji counts as two, so with 29 letters it makes 31 and exceeds the limit of 30.
    const std::vector<Case> cases = {
        {"  Ana  ", "ok:Ana"},
        {std::string(30, 'a'), "ok:" + std::string(30, 'a')},
        {std::string(31, 'a'), "Use 30 characters or fewer."},
        {"😀" + std::string(29, 'a'), "Use 30 characters or fewer."},  // two code units
        {"Ana\nMaria", "Use a name without control characters."},
        {" \t ", "Enter a profile name."},
        {std::string(31, 'a') + "\n", "Use 30 characters or fewer."},  // length is tested first
    };
    for (const Case& c : cases) EXPECT_EQ(nameOutcome(c.text), c.outcome) << c.text;
}

TEST(ProfileRulesTest, Avatars) {
    // Some pairs have a small code of their own: 6 and 1 give 1, where the packed form below would
    // give 149.
    EXPECT_EQ(ProfileRules::avatarCode(6, 1), 1);
    EXPECT_EQ(ProfileRules::avatarCode(0, 0), 0);
    // These fit 100 + face * 8 + color: 100 + 15 * 8 + 7 = 227, and 100 + 6 * 8 + 2 = 150.
    EXPECT_EQ(ProfileRules::avatarCode(15, 7), 227);
    EXPECT_EQ(ProfileRules::avatarCode(6, 2), 150);
    EXPECT_THROW(ProfileRules::avatarCode(16, 0), ValidationError);
    EXPECT_THROW(ProfileRules::avatarCode(0, 8), ValidationError);
    EXPECT_EQ(ProfileRules::avatarFace(227), 15);
    EXPECT_EQ(ProfileRules::avatarColor(227), 7);
    EXPECT_EQ(ProfileRules::avatarFace(3), 8);
    EXPECT_EQ(ProfileRules::avatarColor(3), 3);
    // Reading the face of an invalid code falls back to 0, while avatar() raises an error for the
    // same code.
    EXPECT_EQ(ProfileRules::avatarFace(99), 0);
    // Valid codes are 0 to 4 and 100 to 227, and the values tried lie on both sides of those
    // limits.
    for (const int bad : {-1, 5, 99, 228}) EXPECT_THROW(ProfileRules::avatar(bad), ValidationError) << bad;
    for (const int good : {0, 4, 100, 227}) EXPECT_EQ(ProfileRules::avatar(good), good);
}

TEST(ProfileRulesTest, PosterColumns) {
    // By the arithmetic noted below, 320 / 170 rounds down to 1, but standard never drops under
    // two columns here, while larger may.
    EXPECT_EQ(PosterSizeRules::columns(PosterSize::standard, 150, 300), 2);
    EXPECT_EQ(PosterSizeRules::columns(PosterSize::larger, 150, 300), 1);
    EXPECT_EQ(PosterSizeRules::columns(PosterSize::standard, 150, 1000), 6);  // 1020 / 170
    EXPECT_EQ(PosterSizeRules::columns(PosterSize::largest, 150, 1000), 3);  // 1020 / 260
    EXPECT_EQ(PosterSizeRules::columns(PosterSize::smaller, 150, 0), 2);
    EXPECT_EQ(PosterSizeRules::parse("LARGEST"), PosterSize::largest);
    // parse replaces an unknown text with standard, and tryParse lets the caller see that it was
    // unknown.
    EXPECT_EQ(PosterSizeRules::parse("huge"), PosterSize::standard);
    EXPECT_EQ(PosterSizeRules::tryParse("huge"), std::nullopt);
    EXPECT_EQ(PosterSizeRules::encode(PosterSize::standard), "DEFAULT");
}

TEST(ProfileRulesTest, TrackLanguages) {
    struct Case {
        std::optional<std::string_view> text;
        bool usable;
    };
    // Parts are joined by single hyphens and hold at most 8 characters, so the nine-character ones
    // fail. 'und' is well formed but still refused.
    const std::vector<Case> cases = {
        {"en", true},          {"pt-BR", true},  {"zh-Hant-TW", true}, {"und", false},   {"", false},
        {std::nullopt, false}, {"e", false},     {"english1", false},  {"en-", false},   {"en--US", false},
        {"abcdefghi", false},  {"en-123456789", false}, {"fr_CA", false}, {"ελ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaybackRules::language(c.text).has_value(), c.usable) << c.text.value_or("<none>");
    }
}

}  // namespace
}  // namespace zuno
