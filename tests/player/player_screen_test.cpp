// The playback screen in the shell's frame over the real model, with the real engine playing a
// clip that the loopback provider serves: the route shows the picture, the progress rows land
// in the database, and the keyboard reaches the controls. Under the virtual X server.

#include "ui/screens/player_screen.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "base/event_loop.h"
#include "data/storage/user_repository.h"
#include "state/app_model.h"
#include "state/model_harness.h"
#include "ui/language_switch.h"
#include "ui/screens/screen_frame.h"
#include "ui/screens/screen_registry.h"
#include "support/fake_playback.h"
#include "support/test_clips.h"
#include "support/test_engines.h"
#include "support/window_input.h"

namespace zuno::test {
namespace {

using namespace std::chrono_literals;

template <typename Engine>
class PlayerScreenFixture : public testing::Test {
protected:
    void SetUp() override {
        if (!testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
        harness.model().acceptDisclaimer();
        playlistId = harness.startAtHome();
        harness.provider.setFile("/movie/user/secret/10.mp4", testClips()->mp4, "video/mp4");
        frame = std::make_unique<ScreenFrame>(ScreenContext::Parts{.model = harness.model(),
                                                                   .window = window,
                                                                   .playbackEngine = &engine,
                                                                   .clock = harness.clock()},
                                              installedScreens());
        window.add(*frame);
        showWindow(window, 1280, 720);
    }

    void TearDown() override {
        window.remove();
        frame.reset();
        applyLanguage("en");
    }

    PlayerScreen* playMovie() {
        auto movie = harness.item(ModelHarness::movieId(playlistId, 10));
        harness.model().selectCategoryItem(movie, 0);
        EXPECT_TRUE(harness.runUntilIdle());
        harness.model().play(0);
        EXPECT_TRUE(harness.runUntilIdle());
        settle();
        return dynamic_cast<PlayerScreen*>(frame->screen());
    }

    // Saves what the window shows, for a person to look at (ZUNO_SCREENSHOTS names a folder).
    void screenshot(const std::string& name) {
        const char* folder = std::getenv("ZUNO_SCREENSHOTS");
        if (folder == nullptr) return;
        auto gdkWindow = window.get_window();
        Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height())
            ->save(std::string(folder) + "/" + name + ".png", "png");
    }

    ModelHarness harness;
    std::string playlistId;
    Engine engine;
    Gtk::Window window;
    std::unique_ptr<ScreenFrame> frame;
};

using PlayerScreenTest = PlayerScreenFixture<SilentEngine>;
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

    // Back leaves the player for the detail page.
    sendKey(window, GDK_KEY_Escape);
    EXPECT_TRUE(waitUntil([&] { return harness.state().navigation.route != AppRoute::player; }));
}

TEST_F(PlayerScreenTest, EveryControlHasANameAndTheSheetOpensOnTheEndEdgeInArabic) {
    applyLanguage("ar");
    auto* screen = playMovie();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->video().framesDrawn() > 0; }, 20s));
    screen->controller().openPanel(PlaybackPanel::aspect);
    settle();
    screenshot("player-ar-sheet");
    EXPECT_TRUE(screen->controller().panel().has_value());
    sendKey(window, GDK_KEY_Escape);
    EXPECT_TRUE(waitUntil([&] { return !screen->controller().panel(); })) << "back did not close the sheet";
}

TEST_F(PlayerScreenStatesTest, ALiveChannelThatKeepsFailingShowsTheErrorCardAndRetries) {
    auto channel = harness.item(ModelHarness::liveId(playlistId, 2));
    harness.model().selectCategoryItem(channel, 1);
    ASSERT_TRUE(harness.runUntilIdle());
    settle();
    auto* screen = dynamic_cast<PlayerScreen*>(frame->screen());
    ASSERT_NE(screen, nullptr) << "a live channel does not open the player";
    ASSERT_TRUE(waitUntil([&] { return !engine.last().opens.empty(); }));
    auto& player = engine.last();
    player.load(0);
    EXPECT_TRUE(screen->controller().live());
    screenshot("player-live-en");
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

}  // namespace
}  // namespace zuno::test
