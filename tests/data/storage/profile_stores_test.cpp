// The per-profile stores on the key-value store: profile settings, playback preferences and the
// active playlist.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/records/validation.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/playback_preferences_store.h"
#include "data/storage/profile_settings_store.h"
#include "data/sync/sync_journal.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// Keeps the recorded keys in call order, duplicates included, so a test can check both which key a
// store reported and how often. The second argument is dropped.
class RecordingJournal final : public SyncJournal {
public:
    void record(const std::string& key, long long) override { keys.push_back(key); }
    std::vector<std::string> keys;
};

// Member order matters here: the database opens inside the directory, keyValues refers into the
// database, and the stores are built on keyValues and the clock. Destruction runs the other way
// round, so the stores go before the database and the database before its directory. The journal
// is attached in the constructor body, once the members exist.
class ProfileStoresTest : public ::testing::Test {
protected:
    ProfileStoresTest() {
        settings.setJournal(journal);
        playback.setJournal(journal);
        active.setJournal(journal);
    }

    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    SqliteKeyValueStore& keyValues = database->keyValues();
    RecordingJournal journal;
    FakeClock clock;
    ProfileSettingsStore settings{keyValues, clock};
    PlaybackPreferencesStore playback{keyValues, clock};
    ActivePlaylistStore active{keyValues, clock};
};

TEST_F(ProfileStoresTest, SettingsKeepKeysTheyDoNotKnow) {
    // Written straight to the key-value store, so it leaves no journal entry. The theme key is one
    // the settings store has no accessor for here, and it has to survive both saves below.
    keyValues.set(ProfileSettingsStore::key("a"), R"({"language":"de","theme":"dark"})");
    settings.saveLanguage("a", "fr");
    settings.savePosterSize("a", PosterSize::larger);
    // An exact text comparison, so it also fixes the alphabetical key order and the upper-case
    // spelling of the poster size.
    EXPECT_EQ(keyValues.get(ProfileSettingsStore::key("a")), R"({"language":"fr","posterSize":"LARGER","theme":"dark"})");
    EXPECT_EQ(settings.language("a"), "fr");
    EXPECT_EQ(settings.posterSize("a"), PosterSize::larger);
    settings.saveLanguage("a", std::nullopt);
    EXPECT_EQ(settings.language("a"), std::nullopt);
    // One entry per save: two languages, the second being the clearing one, and one poster size.
    // Clearing a value is therefore journaled like setting one.
    EXPECT_EQ(journal.keys, std::vector<std::string>(3, JournalKeys::profileSettings("a")));

    settings.saveLanguage("  ", "fr");
    EXPECT_FALSE(keyValues.get(ProfileSettingsStore::key("  ")).has_value()) << "blank profile ids store nothing";

    struct Case {
        const char* stored;
        std::optional<std::string> language;
        std::optional<PosterSize> size;
    };
    // Reading is lenient: a value that is unknown, of the wrong type, or inside something that is
    // not a JSON object comes back as unset, without an exception. The last row shows that both
    // fields are read when they are valid.
    const std::vector<Case> cases = {
        {R"({"language":"xx","posterSize":"HUGE"})", std::nullopt, std::nullopt},
        {R"({"language":7})", std::nullopt, std::nullopt},
        {"not json", std::nullopt, std::nullopt},
        {R"(["de"])", std::nullopt, std::nullopt},
        {R"({"language":"el","posterSize":"SMALLER"})", "el", PosterSize::smaller},
    };
    for (const Case& c : cases) {
        keyValues.set(ProfileSettingsStore::key("b"), c.stored);
        EXPECT_EQ(settings.language("b"), c.language) << c.stored;
        EXPECT_EQ(settings.posterSize("b"), c.size) << c.stored;
    }
    settings.remove("b");
    EXPECT_FALSE(settings.readStored("b").has_value());
}

TEST_F(ProfileStoresTest, PlaybackPreferencesReadDefaultsForAnythingOdd) {
    const PlaybackPreferences chosen = PlaybackPreferences{}.copyWith(
        {.aspect = VideoAspect::CROP, .audioLanguage = std::optional<std::string>("pt-BR"), .autoplayNext = false});
    playback.save("a", chosen);
    // Unlike the profile settings, these keys come out in a fixed order that is not alphabetical.
    // An unset subtitle is written as null and not left out, and a whole speed appears as 1
    // without decimals.
    EXPECT_EQ(keyValues.get(PlaybackPreferencesStore::key("a")),
              R"({"aspect":"CROP","speed":1,"audio":"pt-BR","subtitle":null,"enabled":false,"autoplay":false,)"
              R"("swapControls":false})");
    EXPECT_EQ(playback.read("a"), chosen);
    EXPECT_EQ(journal.keys, std::vector<std::string>{JournalKeys::preferences("a")});
    // Passing false stores the value but skips the journal, so the count stays at the one entry
    // made by the first save.
    playback.save("a", chosen.copyWith({.speed = 1.25}), false);
    EXPECT_EQ(playback.read("a").speed, 1.25);
    EXPECT_EQ(journal.keys.size(), 1u);
    // An optional has to be passed explicitly here, because a field left out of the argument keeps
    // its old value, as the audio language does when just the speed is changed.
    EXPECT_EQ(chosen.copyWith({.audioLanguage = std::optional<std::string>()}).audioLanguage, std::nullopt)
        << "an explicit none clears the language";

    // Saving is strict where reading is lenient: a speed of 3 is refused here but ignored when
    // found in stored text. A blank profile id also throws, whereas the settings store silently
    // skips it.
    EXPECT_THROW(playback.save("a", chosen.copyWith({.speed = 3}), true), ValidationError);
    EXPECT_THROW(playback.save(" ", chosen, true), ValidationError);

    struct Case {
        const char* name;
        const char* stored;
        PlaybackPreferences expected;
    };
    const PlaybackPreferences defaults;
    // Damage is handled at two levels. A bad speed costs just the speed, so WIDE survives. An
    // unknown aspect or a language that is not text discards the whole record, so the valid speed
    // 2 beside it is lost too. In the language rule row, "und" is dropped on its own while the
    // subtitle choice stays, and swapControls keeps its default because 1 is not a boolean.
    const std::vector<Case> cases = {
        {"speed out of range", R"({"aspect":"WIDE","speed":3})", defaults.copyWith({.aspect = VideoAspect::WIDE})},
        {"speed not a number", R"({"aspect":"WIDE","speed":"2"})", defaults.copyWith({.aspect = VideoAspect::WIDE})},
        {"unknown aspect", R"({"aspect":"ZOOM","speed":2,"enabled":true})", defaults},
        {"language not text", R"({"aspect":"FIT","speed":2,"audio":5})", defaults},
        {"language rule", R"({"aspect":"FIT","audio":"und","subtitle":"en","enabled":true,"swapControls":1})",
         defaults.copyWith({.subtitleLanguage = std::optional<std::string>("en"), .subtitlesEnabled = true})},
        {"not an object", "[1]", defaults},
        {"not json", "{", defaults},
    };
    for (const Case& c : cases) {
        keyValues.set(PlaybackPreferencesStore::key("b"), c.stored);
        EXPECT_EQ(playback.read("b"), c.expected) << c.name;
    }
}

TEST_F(ProfileStoresTest, ActivePlaylist) {
    EXPECT_EQ(active.get(), std::nullopt);
    active.select("p1");
    EXPECT_EQ(active.get(), "p1");
    active.select(std::nullopt, false);
    EXPECT_EQ(active.get(), std::nullopt);
    EXPECT_THROW(active.select(" "), ValidationError);
    // A single entry, from selecting p1: the clearing call asked for no journaling, and the
    // refused blank id must leave no trace.
    EXPECT_EQ(journal.keys, std::vector<std::string>{JournalKeys::settings()});
}

}  // namespace
}  // namespace zuno
