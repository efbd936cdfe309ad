// The shell's frame over the real model: which screen the model's state shows, when a screen is
// built afresh, and the window title that follows it.

#include "ui/screens/screen_frame.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "state/app_model.h"
#include "state/model_harness.h"
#include "support/screen_harness.h"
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

}  // namespace
}  // namespace zuno::test
