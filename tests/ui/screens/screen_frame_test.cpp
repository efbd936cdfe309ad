// The shell's frame over the real model: which screen the model's state shows, when a screen is
// built afresh, and the window title that follows it.

#include "ui/screens/screen_frame.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/screen_harness.h"
#include "support/window_input.h"
#include "support/window_queries.h"
#include "ui/screens/placeholder_screen.h"
#include "ui/screens/screen_registry.h"

namespace zuno::test {
namespace {

// A screen that draws from some slices and counts how often it is updated.
class CountingScreen : public Screen {
public:
    CountingScreen(const ScreenChoice& choice, int& updates, SliceMask slices)
        : Screen(choice.key, choice.title), updates_(updates), slices_(slices) {}
    SliceMask slices() const override { return slices_; }
    void update(const AppModel&) override { ++updates_; }
    void windowResized() override { ++resizes; }

    int resizes = 0;

private:
    int& updates_;
    SliceMask slices_;
};

class ScreenFrameTest : public testing::Test {
protected:
    void SetUp() override {
        harness.model().acceptDisclaimer();
        playlistId = harness.startAtHome();
        // The home screen does not show the clock; the settings screen (here) does.
        const std::pair<ScreenKind, SliceMask> screens[] = {{ScreenKind::home, {Slice::home, Slice::playlists}},
                                                            {ScreenKind::settings, {Slice::guide}},
                                                            {ScreenKind::detail, SliceMask::all()}};
        for (const auto& [kind, slices] : screens) {
            registry.add(kind, [this, kind, slices](ScreenContext&, const ScreenChoice& choice) {
                return std::make_unique<CountingScreen>(choice, updates[kind], slices);
            });
        }
        shell = std::make_unique<ScreenHarness>(
            ScreenHarness::Model{harness.model(), harness.clock(), [this] { return harness.runUntilIdle(); }}, registry,
            ScreenHarness::Options{.width = 1024, .height = 700});
        frame = shell->frame();
    }

    bool settleModel() { return shell->settle(); }
    std::string title() { return shell->window().get_title(); }

    ModelHarness harness;
    std::string playlistId;
    ScreenRegistry registry;
    std::map<ScreenKind, int> updates;
    std::unique_ptr<ScreenHarness> shell;
    ScreenFrame* frame = nullptr;
};

TEST_F(ScreenFrameTest, RegisteredScreensAppearForTheirRouteAndOthersShowThePlaceholder) {
    EXPECT_EQ(frame->choice().kind, ScreenKind::home);
    EXPECT_NE(dynamic_cast<CountingScreen*>(frame->screen()), nullptr);
    EXPECT_EQ(title(), "ZUNO");

    harness.model().showSettings();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::settings);
    EXPECT_NE(dynamic_cast<CountingScreen*>(frame->screen()), nullptr);
    EXPECT_EQ(title(), "Settings · ZUNO");

    // Nobody has registered the downloads screen: the route still shows, with its title.
    harness.model().showDownloads();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::downloads);
    EXPECT_NE(dynamic_cast<PlaceholderScreen*>(frame->screen()), nullptr);
    EXPECT_EQ(title(), "Downloads · ZUNO");
    EXPECT_EQ(frame->screen()->get_parent(), frame);
    EXPECT_EQ(shell->texts(), (std::vector<std::string>{"downloads\nDownloads"}));
}

TEST_F(ScreenFrameTest, AScreenIsUpdatedOnlyForItsSlicesAndRebuiltOnlyWhenItsKeyChanges) {
    const int built = frame->screensBuilt();
    EXPECT_EQ(updates[ScreenKind::home], 1) << "a new screen is drawn once";
    // The model's clock ticks (settling lets it tick again and again): changes of the guide
    // slice, which the home screen does not show.
    harness.clock().advance(AppModel::clockTickMs);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->screensBuilt(), built);
    EXPECT_EQ(updates[ScreenKind::home], 1);

    harness.model().showSettings();
    ASSERT_TRUE(settleModel());
    const int settingsUpdates = updates[ScreenKind::settings];
    harness.clock().advance(AppModel::clockTickMs);
    ASSERT_TRUE(settleModel());
    // (Settling runs the virtual clock on, so it may tick more than once.)
    EXPECT_GT(updates[ScreenKind::settings], settingsUpdates) << "the clock's screen is told";
    const int afterSettings = frame->screensBuilt();

    harness.model().selectCategoryItem(harness.item(ModelHarness::movieId(playlistId, 10)), 0);
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::detail);
    EXPECT_EQ(frame->screen()->key(), ModelHarness::movieId(playlistId, 10));
    const int detailBuilt = frame->screensBuilt();
    EXPECT_EQ(detailBuilt, afterSettings + 1);
    EXPECT_EQ(title(), "Film · ZUNO");

    harness.model().selectCategoryItem(harness.item(ModelHarness::movieId(playlistId, 11)), 1);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->screen()->key(), ModelHarness::movieId(playlistId, 11));
    EXPECT_GT(frame->screensBuilt(), detailBuilt);
    EXPECT_EQ(title(), "Other Film · ZUNO");
}

TEST_F(ScreenFrameTest, ANewLanguageBuildsTheScreenAfreshAndFullScreenEndsWithPlayback) {
    const int built = frame->screensBuilt();
    harness.model().saveLanguage("de");
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::home);
    EXPECT_EQ(frame->screensBuilt(), built + 1) << "every text is read again from the new table";
    harness.model().saveLanguage("en");
    ASSERT_TRUE(settleModel());

    // Off the player route the window does not stay in full screen.
    shell->context().setFullscreen(true);
    EXPECT_TRUE(shell->context().fullscreen());
    harness.model().showSettings();
    ASSERT_TRUE(settleModel());
    EXPECT_FALSE(shell->context().fullscreen());
}

TEST_F(ScreenFrameTest, TheWindowSizeAndWidthClassReachTheScreen) {
    EXPECT_EQ(shell->context().windowWidth(), 1024);
    EXPECT_EQ(shell->context().widthClass(), WidthClass::wide);
    auto* screen = dynamic_cast<CountingScreen*>(frame->screen());
    ASSERT_NE(screen, nullptr);
    const int before = screen->resizes;
    shell->resize(700, 600);
    EXPECT_EQ(shell->context().windowWidth(), 700);
    EXPECT_EQ(shell->context().widthClass(), WidthClass::compact);
    EXPECT_GT(screen->resizes, before) << "told on a later loop turn";
}

// The top-level window that stands over `parent` as a modal dialog, if any.
Gtk::Window* modalOver(Gtk::Window& parent) {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window != &parent && window->get_visible() && window->get_modal() && window->get_transient_for() == &parent) {
            return window;
        }
    }
    return nullptr;
}

TEST_F(ScreenFrameTest, TheLeaveCheckAsksOnlyWhileAGuardHoldsUnsavedInput) {
    int moves = 0;
    shell->context().leave([&] { ++moves; });
    EXPECT_EQ(moves, 1) << "nothing unsaved: the move runs at once";

    const auto guard = harness.model().registerLeaveGuard();
    harness.model().setLeaveGuardDirty(guard, true);
    ASSERT_TRUE(settleModel());
    shell->context().leave([&] { ++moves; });
    // The move waits in the model, and the shell asks once it hears of it.
    ASSERT_TRUE(settleModel());
    Gtk::Window* dialog = modalOver(shell->window());
    ASSERT_NE(dialog, nullptr) << "the user is asked first";
    EXPECT_EQ(moves, 1);
    Gtk::Widget* keep = findByName(*dialog, "Keep editing");
    ASSERT_NE(keep, nullptr);
    clickWidget(*keep);
    pause(std::chrono::milliseconds(20));
    EXPECT_EQ(moves, 1) << "keeping the input stays";

    shell->context().leave([&] { ++moves; });
    ASSERT_TRUE(settleModel());
    dialog = modalOver(shell->window());
    ASSERT_NE(dialog, nullptr);
    Gtk::Widget* discard = findByName(*dialog, "Discard");
    ASSERT_NE(discard, nullptr);
    clickWidget(*discard);
    pause(std::chrono::milliseconds(20));
    EXPECT_EQ(moves, 2) << "discarding moves on";
    harness.model().unregisterLeaveGuard(guard);
}

}  // namespace
}  // namespace zuno::test
