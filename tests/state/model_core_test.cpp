/*
 * Drives ModelCore on its own, with small coroutines in place of real work. State changes go in
 * through set, mutate and load, and come back out as the returned slice mask, as calls to
 * reactions, or as listener calls. Reactions run inside the set or storesChanged call, so their
 * effects are checked on the next line. Listeners hear on a later turn of the main loop, and tasks
 * finish there too, so those checks run the loop first. Events hold a task at a chosen point to
 * fix the order in which things finish.
 */
#include "state/model_core.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/records/error_text.h"
#include "data/records/validation.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

// Listens as a screen does: counts the turns it was told of and keeps what it was told.
struct Heard {
    // The lambda keeps this object's address, so a Heard must stay where it was built; a copy
    // would not receive the counts.
    explicit Heard(ModelCore& core) {
        // Registered for the core's whole life; the test keeps this object as long.
        core.addListener([this](SliceMask slices) {
            ++turns;
            // Collects the union over all turns and is not cleared by the tests that reset turns.
            changed |= slices;
        });
    }
    int turns = 0;
    SliceMask changed;
};

// The condition is never true, so the loop runs for the full 20 ms. That gives a wrongly sent
// notification time to arrive, which a wait for a condition could not show.
void settle() { test::runLoopUntil([] { return false; }, std::chrono::milliseconds(20)); }

CatalogItem titled(std::string id) {
    CatalogItem item;
    item.id = SharedText(id);
    item.title = SharedText("Title " + id);
    return item;
}

TEST(ModelCore, TellsWhichSlicesChangedOncePerTurnAndNothingForAnEqualValue) {
    ModelCore core;
    Heard heard(core);

    // The route starts as profiles, so assigning it again compares equal and the mask is empty.
    EXPECT_EQ(core.set([](AppState& state) { state.navigation.route = AppRoute::profiles; }), SliceMask{});
    // A list that was never set differs from an empty list, so this first assignment counts as a
    // change.
    EXPECT_EQ(core.set([](AppState& state) { state.browse.items = std::vector<CatalogItem>{}; }),
              SliceMask{Slice::browse});
    // The same content in a new shared value is no change.
    EXPECT_EQ(core.set([](AppState& state) { state.browse.items = std::vector<CatalogItem>{}; }), SliceMask{});
    // Together with the browse change above, three slices change before the loop turns; they must
    // arrive as one call carrying their union.
    core.set([](AppState& state) { state.navigation.route = AppRoute::home; });
    core.set([](AppState& state) { state.downloads.downloadTab = DownloadTab::queue; });
    EXPECT_EQ(heard.turns, 0) << "listeners never hear inside the change";
    settle();
    EXPECT_EQ(heard.turns, 1);
    EXPECT_EQ(heard.changed, (SliceMask{Slice::navigation, Slice::browse, Slice::downloads}));

    heard.turns = 0;
    core.set([](AppState& state) { state.navigation.route = AppRoute::home; });
    // A redraw that names no slices must not wake the listeners either.
    core.redraw({});
    settle();
    EXPECT_EQ(heard.turns, 0) << "an update that changes nothing notifies nobody";
}

TEST(ModelCore, TheReactionSeesTheStateBeforeTheChange) {
    ModelCore core;
    std::vector<AppRoute> seen;
    // The old route is stored before the nested set, which re-enters this reaction. Trace: home
    // stores profiles; edit stores home, then the nested change back to profiles stores edit. The
    // recursion ends there because the route is no longer edit.
    core.addReaction(SliceMask::all(), [&](const AppState& before, SliceMask changed) {
        EXPECT_TRUE(changed.contains(Slice::navigation));
        seen.push_back(before.navigation.route);
        // A reaction may change the state again; the nested change is reported too.
        if (core.state().navigation.route == AppRoute::edit) {
            core.set([](AppState& state) { state.navigation.route = AppRoute::profiles; });
        }
    });
    core.set([](AppState& state) { state.navigation.route = AppRoute::home; });
    core.set([](AppState& state) { state.navigation.route = AppRoute::edit; });
    EXPECT_EQ(seen, (std::vector<AppRoute>{AppRoute::profiles, AppRoute::home, AppRoute::edit}));
    EXPECT_EQ(core.state().navigation.route, AppRoute::profiles);
}

// Reactions are declared per slice and per store: each runs only for what it watches, and store
// reactions that wait during playback get what they missed once, when the player is left.
TEST(ModelCore, ReactionsRunForWhatTheyWatchAndStoreReactionsWaitForThePlayer) {
    ModelCore core;
    int searchReactions = 0;
    core.addReaction({Slice::search}, [&](const AppState&, SliceMask) { ++searchReactions; });
    std::vector<std::set<Store>> waited;
    std::vector<std::set<Store>> atOnce;
    core.addStoreReaction({Store::items, Store::favorites},
                          [&](const std::set<Store>& stores) { waited.push_back(stores); });
    // Waiting during playback is the default; this reaction opts out of it.
    core.addStoreReaction({Store::downloads}, [&](const std::set<Store>& stores) { atOnce.push_back(stores); },
                          ModelCore::WhilePlaying::run);

    core.set([](AppState& state) { state.navigation.route = AppRoute::home; });
    EXPECT_EQ(searchReactions, 0) << "a change of another slice";
    core.set([](AppState& state) { state.search.query = "a"; });
    EXPECT_EQ(searchReactions, 1);

    core.storesChanged({Store::progress});
    EXPECT_TRUE(waited.empty() && atOnce.empty()) << "no reaction watches progress";
    core.storesChanged({Store::items});
    EXPECT_EQ(waited, (std::vector<std::set<Store>>{{Store::items}}));

    waited.clear();
    core.set([](AppState& state) { state.navigation.route = AppRoute::player; });
    // The downloads reaction runs now and is handed the whole reported set, items included, not
    // just the store it watches. The other reaction's share is kept for later.
    core.storesChanged({Store::items, Store::downloads});
    core.storesChanged({Store::favorites});
    EXPECT_TRUE(waited.empty()) << "nothing but the downloads reloads while a title plays";
    EXPECT_EQ(atOnce, (std::vector<std::set<Store>>{{Store::items, Store::downloads}}));
    // Only a route change away from the player releases the waiting stores; another state change
    // during playback does not.
    core.set([](AppState& state) { state.playback.startPositionMs = 5; });
    EXPECT_TRUE(waited.empty()) << "still in the player";
    // The two reports, items with downloads and then favorites, arrive merged as one call with
    // three stores.
    core.set([](AppState& state) { state.navigation.route = AppRoute::detail; });
    EXPECT_EQ(waited, (std::vector<std::set<Store>>{{Store::items, Store::downloads, Store::favorites}}));
    EXPECT_EQ(atOnce.size(), 1u) << "what ran at once does not run again";
    core.set([](AppState& state) { state.navigation.route = AppRoute::home; });
    EXPECT_EQ(waited.size(), 1u) << "once";
}

TEST(ModelCore, DerivedViewsOnlyShowRecordsOfTheSelectedItemAndUnhiddenTitles) {
    ModelCore core;
    // Each record misses on one point: the metadata belongs to "a" while "b" is selected, and the
    // related rows belong to "b" but are in "de" while the language is "en".
    core.set([](AppState& state) {
        state.settings.language = "en";
        state.detail.selectedId = "b";
        MediaMetadata metadata;
        metadata.tmdbId = 7;
        state.detail.metadata = DetailMetadata{"a", metadata};
        state.detail.related = DetailRelated{"b", "de", std::nullopt, {RelatedRow{"similar-titles", {}}}};
    });
    EXPECT_FALSE(core.state().detail.shown.metadata) << "metadata of the previous title";
    EXPECT_TRUE(core.state().detail.shown.related.empty()) << "related rows in another language";

    // Now both records match the selected title and the language. The metadata itself is
    // untouched, so its reappearing shows that the views are derived again from what is stored.
    core.set([](AppState& state) {
        state.detail.selectedId = "a";
        state.settings.language = "de";
        state.detail.related->itemId = "a";
    });
    ASSERT_TRUE(core.state().detail.shown.metadata);
    EXPECT_EQ(core.state().detail.shown.metadata->tmdbId, 7);
    EXPECT_EQ(core.state().detail.shown.related.size(), 1u);

    core.set([](AppState& state) {
        state.home.favoriteItems = std::vector<CatalogItem>{titled("1"), titled("2")};
        state.home.recentItems = std::vector<CatalogItem>{titled("2")};
        // The removal names the favorites row and title "1", so favorites drop from two to one and
        // the recent row keeps its "2".
        state.home.hiddenRemovals.push_back(HomeRemoval{"p", HomeRow::favorites, titled("1")});
    });
    ASSERT_EQ(core.state().home.visibleFavorites.size(), 1u);
    EXPECT_EQ(core.state().home.visibleFavorites->front().id, "2");
    EXPECT_EQ(core.state().home.visibleRecent.size(), 1u);
    // The source list was never shortened, so dropping the removal is enough to bring the title
    // back.
    core.set([](AppState& state) { state.home.hiddenRemovals.clear(); });
    EXPECT_EQ(core.state().home.visibleFavorites.size(), 2u);
}

TEST(ModelCore, MutateRunsOneActionAtATimeAndTurnsItsFailureIntoTheNotice) {
    ModelCore core;
    Event release;
    bool secondRan = false;
    // The event is passed as an argument, not captured: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the end of this statement.
    core.mutate([](Event* release) -> Task<void> { co_await release->wait(); }(&release));
    // Busy is set before mutate returns, which is what lets the next call be turned away without a
    // loop turn between them.
    EXPECT_TRUE(core.state().navigation.busy);
    core.mutate([](bool* ran) -> Task<void> {
        *ran = true;
        co_return;
    }(&secondRan));
    release.set();
    ASSERT_TRUE(test::runLoopUntil([&] { return !core.state().navigation.busy; }));
    EXPECT_FALSE(secondRan) << "an action asked for while busy is dropped";
    EXPECT_FALSE(core.state().navigation.notice);

    struct Case {
        std::function<void()> raise;
        UserMessage notice;
    };
    // A ValidationError carries text meant for the user and is shown as it is; the runtime_error's
    // text is replaced by the general save message.
    for (const auto& failure : std::vector<Case>{
             {[] { throw ValidationError("Name is required"); }, UserMessage("Name is required")},
             {[] { throw std::runtime_error("disk I/O error"); }, UserMessage(errorText::saveChanges)}}) {
        // The co_return makes this lambda a coroutine, so the exception ends up in the task and
        // not in the evaluation of mutate's argument.
        core.mutate([](std::function<void()> raise) -> Task<void> {
            raise();
            co_return;
        }(failure.raise));
        ASSERT_TRUE(test::runLoopUntil([&] { return !core.state().navigation.busy; }));
        EXPECT_EQ(core.state().navigation.notice, failure.notice);
    }
}

TEST(ModelCore, OnlyTheLatestLoadOfAKindIsApplied) {
    ModelCore core;
    // Loads that share this object compete with each other; the one started last wins.
    LatestRequest browse;
    Event first;
    Event second;
    // Builds a callable that makes the task when load asks for it. The inner lambda takes the
    // values as parameters again, so the running task does not depend on the callable's captures
    // staying alive.
    const auto fetch = [](Event* ready, int value) {
        return [ready, value]() -> Task<int> {
            return [](Event* ready, int value) -> Task<int> {
                co_await ready->wait();
                co_return value;
            }(ready, value);
        };
    };
    const auto apply = [](AppState& state, int& value) { state.browse.focusIndex = value; };
    core.spawn(core.load<int>(browse, fetch(&first, 1), apply), "first");
    core.spawn(core.load<int>(browse, fetch(&second, 2), apply), "second");
    // The answers come in reverse order: 2 is applied first, and the late 1 would overwrite it if
    // it were still accepted.
    second.set();
    ASSERT_TRUE(test::runLoopUntil([&] { return core.state().browse.focusIndex == 2; }));
    first.set();
    // A dropped answer changes no state to wait for, so the test waits for the task count. This
    // also ensures that no task still uses the local events.
    ASSERT_TRUE(test::runLoopUntil([&] { return core.running() == 0; }));
    EXPECT_EQ(core.state().browse.focusIndex, 2) << "the older, slower answer is dropped";

    bool failed = false;
    // This fetch has no co_return, so it is a plain function that throws when called, before any
    // task exists. The failure callback must cover that as well.
    core.spawn(core.load<int>(
                   browse, []() -> Task<int> { throw std::runtime_error("gone"); }, apply,
                   [&](AppState&) { failed = true; }),
               "failing");
    ASSERT_TRUE(test::runLoopUntil([&] { return core.running() == 0; }));
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace zuno
