// The model's leave guards, the leave check every move away from unsaved input goes through,
// and the controls remembered for screens shown again.

#include <gtest/gtest.h>

#include "state/app_model.h"
#include "support/model_harness.h"

namespace zuno {
namespace {

using test::ModelHarness;

// Counts the turns on which listeners were told of a change.
struct Turns {
    explicit Turns(AppModel& model) {
        model.addListener([this](SliceMask) { ++count; });
    }
    int count = 0;
};

TEST(AppModelLeave, AGuardReportedOnEveryDrawNotifiesOnlyWhenItsFlagChanges) {
    ModelHarness h;
    h.startAtHome();
    auto& m = h.model();
    Turns turns(m);
    const auto guard = m.registerLeaveGuard();
    ASSERT_TRUE(h.runUntilIdle());
    const int registered = turns.count;
    EXPECT_EQ(registered, 1);

    // A form reporting its guard each time it is drawn must not draw itself again and again.
    for (int draw = 0; draw < 3; ++draw) {
        m.setLeaveGuardDirty(guard, false);
        m.setReturnFocus("detail:x", std::string("play"));
        ASSERT_TRUE(h.runUntilIdle());
    }
    EXPECT_EQ(turns.count, registered + 1) << "only the first return-focus report changed anything";
    EXPECT_EQ(h.state().navigation.returnFocus.at("detail:x"), "play");
    m.setReturnFocus("detail:x", std::nullopt);
    EXPECT_FALSE(h.state().navigation.returnFocus.contains("detail:x"));

    m.setLeaveGuardDirty(guard, true);
    EXPECT_TRUE(m.hasUnsavedInput());
    m.setLeaveGuardDirty(guard + 100, false);  // unknown: ignored
    m.unregisterLeaveGuard(guard);
    EXPECT_FALSE(m.hasUnsavedInput()) << "a guard that left the screen holds nothing";
}

TEST(AppModelLeave, EveryLeaveAsksWhileAGuardHoldsUnsavedInput) {
    ModelHarness h;
    h.startAtHome();
    auto& m = h.model();
    m.showSettings();
    m.showAbout();

    // Nothing typed: the move happens at once.
    m.leave(AppModel::LeaveMove::back);
    EXPECT_EQ(h.state().navigation.route, AppRoute::settings);
    EXPECT_FALSE(h.state().navigation.leaveAsked);

    const auto guard = m.registerLeaveGuard();
    m.setLeaveGuardDirty(guard, true);
    struct Case {
        AppModel::LeaveMove move;
        AppRoute after;
    };
    for (const Case c : {Case{AppModel::LeaveMove::back, AppRoute::home},
                         Case{AppModel::LeaveMove::profiles, AppRoute::profiles}}) {
        m.leave(c.move);
        EXPECT_TRUE(h.state().navigation.leaveAsked);
        EXPECT_EQ(h.state().navigation.route, AppRoute::settings) << "nothing moves before the answer";
        m.cancelLeave();
        EXPECT_FALSE(h.state().navigation.leaveAsked);
        EXPECT_EQ(h.state().navigation.route, AppRoute::settings) << "keep editing drops the move";
        EXPECT_TRUE(m.hasUnsavedInput());
    }

    // A screen's own route change, then discarding.
    bool moved = false;
    m.leave([&] { moved = true; });
    EXPECT_FALSE(moved);
    m.leave(AppModel::LeaveMove::home);  // replaces the waiting move
    m.confirmLeave();
    EXPECT_FALSE(moved);
    EXPECT_EQ(h.state().navigation.route, AppRoute::home);
    EXPECT_FALSE(h.state().navigation.leaveAsked);
    EXPECT_TRUE(h.state().navigation.leaveGuards.empty()) << "going home drops every guard";
    m.confirmLeave();  // no question open: nothing happens
    EXPECT_EQ(h.state().navigation.route, AppRoute::home);
}

}  // namespace
}  // namespace zuno
