// The shell's frame over the real model: which screen the model's state shows, when a screen is
// built afresh, and the window title that follows it.

#include "ui/screens/screen_frame.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "state/app_model.h"
#include "state/model_harness.h"
#include "ui/screens/placeholder_screen.h"
#include "ui/screens/screen_registry.h"
#include "ui_test_support.h"

namespace zuno::test {
namespace {

// A screen that counts how often it is updated.
class CountingScreen : public Screen {
public:
    CountingScreen(const ScreenChoice& choice, int& updates) : Screen(choice.key, choice.title), updates_(updates) {}
    void update(const AppModel&) override { ++updates_; }

private:
    int& updates_;
};

class ScreenFrameTest : public testing::Test {
protected:
    void SetUp() override {
        harness.model().acceptDisclaimer();
        playlistId = harness.startAtHome();
        for (ScreenKind kind : {ScreenKind::home, ScreenKind::settings, ScreenKind::detail}) {
            registry.add(kind, [this, kind](ScreenContext&, const ScreenChoice& choice) {
                return std::make_unique<CountingScreen>(choice, updates[kind]);
            });
        }
        frame = std::make_unique<ScreenFrame>(
            ScreenContext::Parts{.model = harness.model(), .window = window, .clock = harness.clock()}, registry);
        window.add(*frame);
        showWindow(window, 1024, 700);
    }

    void TearDown() override {
        window.remove();
        frame.reset();
    }

    bool settleModel() {
        const bool idle = harness.runUntilIdle();
        settle();
        return idle;
    }

    ModelHarness harness;
    std::string playlistId;
    Gtk::Window window;
    ScreenRegistry registry;
    std::map<ScreenKind, int> updates;
    std::unique_ptr<ScreenFrame> frame;
};

TEST_F(ScreenFrameTest, RegisteredScreensAppearForTheirRouteAndOthersShowThePlaceholder) {
    EXPECT_EQ(frame->choice().kind, ScreenKind::home);
    EXPECT_NE(dynamic_cast<CountingScreen*>(frame->screen()), nullptr);
    EXPECT_EQ(window.get_title(), "ZUNO");

    harness.model().showSettings();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::settings);
    EXPECT_NE(dynamic_cast<CountingScreen*>(frame->screen()), nullptr);
    EXPECT_EQ(window.get_title(), "Settings · ZUNO");

    // Nobody has registered the downloads screen: the route still shows, with its title.
    harness.model().showDownloads();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::downloads);
    EXPECT_NE(dynamic_cast<PlaceholderScreen*>(frame->screen()), nullptr);
    EXPECT_EQ(window.get_title(), "Downloads · ZUNO");
    EXPECT_EQ(frame->screen()->get_parent(), frame.get());
}

TEST_F(ScreenFrameTest, AScreenIsBuiltAfreshOnlyWhenItsKeyChanges) {
    const int built = frame->screensBuilt();
    const int homeUpdates = updates[ScreenKind::home];
    // The model's clock ticks: a change, but the same screen.
    harness.clock().advance(AppModel::clockTickMs);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->screensBuilt(), built);
    EXPECT_GT(updates[ScreenKind::home], homeUpdates);

    harness.model().selectCategoryItem(harness.item(ModelHarness::movieId(playlistId, 10)), 0);
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::detail);
    EXPECT_EQ(frame->screen()->key(), ModelHarness::movieId(playlistId, 10));
    const int detailBuilt = frame->screensBuilt();
    EXPECT_EQ(detailBuilt, built + 1);
    EXPECT_EQ(window.get_title(), "Film · ZUNO");

    harness.model().selectCategoryItem(harness.item(ModelHarness::movieId(playlistId, 11)), 1);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->screen()->key(), ModelHarness::movieId(playlistId, 11));
    EXPECT_GT(frame->screensBuilt(), detailBuilt);
    EXPECT_EQ(window.get_title(), "Other Film · ZUNO");
}

}  // namespace
}  // namespace zuno::test
