// The playback screen in the shell's frame over the real model, with the real engine (loaded from
// the built player library, as the program loads it) playing a clip that the loopback provider
// serves: the route shows the picture, the progress rows land in the database, and the keyboard
// reaches the controls. Under the virtual X server.

#include "ui/screens/player_screen.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/storage/user_repository.h"
#include "player/library_playback_engine.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "ui/language_switch.h"
#include "support/fake_playback.h"
#include "support/screen_harness.h"
#include "support/test_clips.h"
#include "support/window_input.h"
#include "ui/language_switch.h"
#include "ui/screens/screen_registry.h"
#include "ui/strings/strings.h"

namespace zuno::test {
namespace {

using namespace std::chrono_literals;

// The program's engine, loaded from the built player library as the program loads it, without
// sound (there is no sound device here).
class SilentLibraryEngine final : public PlaybackEngine {
public:
    std::unique_ptr<PlaybackSession> open(SessionOptions options) override {
        options.silent = true;
        return library_.open(std::move(options));
    }
    std::unique_ptr<VideoSurface> makeView() override { return library_.makeView(); }
    std::string unavailableReason() override { return library_.unavailableReason(); }

private:
    LibraryPlaybackEngine library_{std::string(ZUNO_BIN_DIR) + "/lib/libzuno-player.so"};
};

template <typename Engine>
class PlayerScreenFixture : public testing::Test {
protected:
    void SetUp() override {
        if (!testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
        harness.model().acceptDisclaimer();
        playlistId = harness.startAtHome();
        harness.provider.setFile("/movie/user/secret/10.mp4", testClips()->mp4, "video/mp4");
        screens = std::make_unique<ScreenHarness>(
            ScreenHarness::Model{harness.model(), harness.clock(), [this] { return harness.runUntilIdle(); }},
            installedScreens(), ScreenHarness::Options{.width = 1280, .height = 720, .playbackEngine = &engine});
    }

    void TearDown() override {
        screens.reset();
        applyLanguage("en");
    }

    PlayerScreen* playMovie() {
        auto movie = harness.item(ModelHarness::movieId(playlistId, 10));
        harness.model().selectCategoryItem(movie, 0);
        EXPECT_TRUE(harness.runUntilIdle());
        harness.model().play(0);
        EXPECT_TRUE(harness.runUntilIdle());
        settle();
        return dynamic_cast<PlayerScreen*>(screens->frame()->screen());
    }

    // Saves what the window shows, for a person to look at (ZUNO_SCREENSHOTS names a folder).
    void screenshot(const std::string& name) {
        if (const char* folder = std::getenv("ZUNO_SCREENSHOTS")) screens->screenshot(std::string(folder) + "/" + name + ".png");
    }

    ModelHarness harness{{}, std::nullopt, {}, FakeClock::Advance::whenIdle};
    std::string playlistId;
    Engine engine;
    std::unique_ptr<ScreenHarness> screens;
};

using PlayerScreenTest = PlayerScreenFixture<SilentLibraryEngine>;
// The screen's states over the scriptable engine, which plays what the test says.
using PlayerScreenStatesTest = PlayerScreenFixture<FakePlaybackEngine>;

TEST_F(PlayerScreenTest, PlaysTheRoutesMovieAndItsProgressLandsInTheDatabase) {
    auto* screen = playMovie();
    ASSERT_NE(screen, nullptr) << "the player route shows no playback screen";
    ASSERT_TRUE(waitUntil([&] { return screen->video().framesDrawn() > 3; }, 20s)) << "no picture";
    const std::string movieId = ModelHarness::movieId(playlistId, 10);
    // Read from the database itself: the model defers its own reload while a title plays.
    auto saved = [&] {
        for (const auto& progress : runUntilComplete(harness.services().users().progress())) {
            if (progress.contentId == movieId && progress.positionMs > 0) return true;
        }
        return false;
    };
    for (int tries = 0; tries < 40 && !saved(); ++tries) waitUntil([] { return false; }, 500ms);
    EXPECT_TRUE(saved()) << "no progress row for the movie";
    // The virtual clock races while the loop is idle: keep the controls up for the picture.
    screen->controller().pointerOverBar(true);
    screen->controller().revealControls();
    settle();
    screenshot("player-en");

    // The keyboard moves between the rows: Down from the play button to the timeline, Up from
    // the buttons back to it.
    screen->controller().revealControls();
    settle();
    auto* play = screens->find("Pause");
    ASSERT_NE(play, nullptr);
    play->grab_focus();
    screens->press(GDK_KEY_Down);
    EXPECT_TRUE(screens->waitUntil([&] { return screens->focusedName() == "Playback position"; })) << screens->focusedName();
    screens->find("Aspect")->grab_focus();
    screens->press(GDK_KEY_Up);
    EXPECT_TRUE(screens->waitUntil([&] { return screens->focusedName() == "Playback position"; })) << screens->focusedName();

    // Back leaves the player for the detail page.
    screens->press(GDK_KEY_Escape);
    EXPECT_TRUE(waitUntil([&] { return harness.state().navigation.route != AppRoute::player; }));
}

TEST_F(PlayerScreenTest, TheSheetOpensOnTheEndEdgeInArabicAndBackClosesIt) {
    applyLanguage("ar");
    auto* screen = playMovie();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->video().framesDrawn() > 0; }, 20s));
    screen->controller().openPanel(PlaybackPanel::aspect);
    settle();
    screenshot("player-ar-sheet");
    EXPECT_TRUE(screen->controller().panel().has_value());
    screens->press(GDK_KEY_Escape);
    EXPECT_TRUE(waitUntil([&] { return !screen->controller().panel(); })) << "back did not close the sheet";
}

TEST_F(PlayerScreenStatesTest, ALiveChannelThatKeepsFailingShowsTheErrorCardAndRetries) {
    auto channel = harness.item(ModelHarness::liveId(playlistId, 2));
    harness.model().selectCategoryItem(channel, 1);
    ASSERT_TRUE(harness.runUntilIdle());
    settle();
    auto* screen = dynamic_cast<PlayerScreen*>(screens->frame()->screen());
    ASSERT_NE(screen, nullptr) << "a live channel does not open the player";
    ASSERT_TRUE(waitUntil([&] { return !engine.last().opens.empty(); }));
    auto& player = engine.last();
    player.load(0);
    EXPECT_TRUE(screen->controller().live());
    screen->controller().pointerOverBar(true);  // the virtual clock races: keep the controls up
    screen->controller().revealControls();
    settle();
    screenshot("player-live-en");

    // From the screen itself an arrow key goes to the bar's entry, the aspect button of a live
    // channel; every button there has a name for assistive technology.
    screen->grab_focus();
    screens->press(GDK_KEY_Right);
    ASSERT_TRUE(screens->waitUntil([&] { return screens->focused() != nullptr && screens->focused() != screen; }));
    EXPECT_EQ(screens->focusedName(), "Aspect");
    for (const char* name : {"Back", "Aspect", "Speed", "Audio", "Subtitles", "Previous channel", "Next channel",
                             "Full screen"}) {
        EXPECT_NE(screens->find(name), nullptr) << name;
    }
    for (int failure = 1; failure <= 6; ++failure) {
        player.fail("connection refused");
        waitUntil([&] { return player.opens.size() > static_cast<std::size_t>(failure) || screen->controller().error(); });
    }
    ASSERT_TRUE(screen->controller().error());
    settle();
    screenshot("player-error-en");
    const auto opens = player.opens.size();
    screen->controller().retry();
    EXPECT_EQ(player.opens.size(), opens + 1);
    EXPECT_FALSE(screen->controller().error());
}

TEST_F(PlayerScreenStatesTest, AFinishedEpisodeCountsDownToTheNextAndPlaysIt) {
    // The series page lists the episodes first.
    harness.model().browseActivePlaylist();
    ASSERT_TRUE(harness.runUntilIdle());
    harness.model().selectLibrary(Library::SERIES);
    harness.model().selectCategoryItem(harness.item(ModelHarness::seriesId(playlistId, 20)), 0);
    ASSERT_TRUE(harness.runUntilIdle());
    harness.model().playEpisode(harness.item(ModelHarness::episodeId(playlistId, 301)), 0);
    ASSERT_TRUE(harness.runUntilIdle());
    settle();
    auto* screen = dynamic_cast<PlayerScreen*>(screens->frame()->screen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->controller().input().nextItem) << "the model gave the first episode no next one";
    ASSERT_TRUE(waitUntil([&] { return !engine.last().opens.empty(); }));
    auto& player = engine.last();
    player.load(45 * 60'000);
    player.setPosition(45 * 60'000 - 2'000);
    screen->controller().pointerOverBar(true);
    player.complete();
    ASSERT_TRUE(screen->controller().upNextRemainingMs().has_value());
    EXPECT_NE(screens->find("Play now"), nullptr);
    // The virtual clock runs the countdown out as soon as the loop is idle.
    const std::string next = ModelHarness::episodeId(playlistId, 302);
    EXPECT_TRUE(waitUntil([&] {
        harness.runUntilIdle(std::chrono::milliseconds(200));
        return harness.state().playback.playing && harness.state().playback.playing->id.str() == next;
    }, 10s)) << "the next episode did not play";
}

// Without a usable video engine (its library missing or broken) the player route says so in the
// interface language, with the loader's reason, opens nothing, and Back leaves it.
TEST_F(PlayerScreenStatesTest, AnEngineThatCannotPlayShowsWhyAndBackLeaves) {
    engine.unavailable = "/opt/zuno/lib/libzuno-player.so: cannot open shared object file: No such file or directory";
    auto movie = harness.item(ModelHarness::movieId(playlistId, 10));
    harness.model().selectCategoryItem(movie, 0);
    ASSERT_TRUE(harness.runUntilIdle());
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        applyLanguage(language);
        harness.model().play(0);
        ASSERT_TRUE(harness.runUntilIdle());
        settle();
        ASSERT_NE(dynamic_cast<PlayerUnavailableScreen*>(screens->frame()->screen()), nullptr);
        for (const std::string& text : {currentStrings().playerUnavailable, engine.unavailable}) {
            EXPECT_TRUE(screens->waitUntil([&] { return screens->shows(text); })) << text;
        }
        EXPECT_TRUE(engine.players().empty()) << "a player was opened";
        screenshot(std::string("player-unavailable-") + language);
        screens->press(GDK_KEY_Escape);
        EXPECT_TRUE(waitUntil([&] { return harness.state().navigation.route != AppRoute::player; }));
    }
}

}  // namespace
}  // namespace zuno::test
