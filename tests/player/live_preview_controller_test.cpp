// The live preview's decisions on the fake engine and the virtual clock: quick channel changes,
// a channel that cannot be resolved, reconnecting, stopping while a retry waits, the picture
// kept while it rebuffers, and the playlist's downloads held while it loads or plays.

#include "player/live_preview_controller.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/fake_playback.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

// The number ends up in the id, such as "p1:LIVE:13", and resolve() in the fixture goes by that id
// to decide which channel fails.
CatalogItem channel(int number) {
    CatalogItem made;
    made.kind = ContentKind::LIVE;
    made.playlistId = "p1";
    made.id = "p1:LIVE:" + std::to_string(number);
    made.title = "Channel " + std::to_string(number);
    return made;
}

class LivePreviewControllerTest : public ::testing::Test {
protected:
    LivePreviewControllerTest()
        : preview(engine, clock, [this](CatalogItem item) { return resolve(std::move(item)); },
                  [this](std::optional<std::string> playlist) { holds.push_back(playlist); }) {}

    // Resolves after 300 ms of virtual time; channel 13 cannot be resolved.
    Task<std::string> resolve(CatalogItem item) {
        // Recorded before the delay, so a request counts even if the preview moves on before the
        // address is ready.
        resolved.push_back(item.id.str());
        co_await clock.delay(Milliseconds(300));
        if (item.id.str() == "p1:LIVE:13") throw std::runtime_error("not found");
        co_return "http://provider.test/live/u/p/" + item.id.str() + ".ts";
    }

    // Moves the virtual clock through the span while the loop runs. The second delay of 0 lets
    // work that falls due at the very end run before the flag is set. The clock, span and flag are
    // parameters because a coroutine keeps its parameters in its own frame, while captures would
    // stay in the lambda object.
    void runFor(long long ms) {
        bool done = false;
        auto wait = [](FakeClock* waited, long long span, bool* flag) -> Task<void> {
            co_await waited->delay(Milliseconds(span));
            co_await waited->delay(Milliseconds(0));
            *flag = true;
        };
        scope.spawn(wait(&clock, ms, &done), "test wait");
        ASSERT_TRUE(test::runLoopUntil([&] { return done; }));
    }

    // Counts over all players made so far, since a channel change makes a new one.
    std::size_t opens() const {
        std::size_t count = 0;
        for (const auto& player : engine.players()) count += player->opens.size();
        return count;
    }

    // These four come before the preview because its constructor and callbacks use them; members
    // are destroyed in reverse order, so they also outlive it.
    FakeClock clock;
    test::FakePlaybackEngine engine;
    std::vector<std::string> resolved;
    std::vector<std::optional<std::string>> holds;
    LivePreviewController preview;
    TaskScope scope;
};

TEST_F(LivePreviewControllerTest, TenQuickChannelChangesOpenOnlyTheLast) {
    for (int number = 1; number <= 10; ++number) {
        preview.set(channel(number), true);
        // 50 ms is shorter than the 300 ms resolve() needs, so each channel is replaced before its
        // address arrives. The last one is set at 450 ms and resolves at 750 ms, inside the wait
        // below.
        runFor(50);
    }
    runFor(1'000);
    EXPECT_EQ(engine.players().size(), 10u) << "a player for each channel";
    EXPECT_EQ(opens(), 1u);
    ASSERT_FALSE(engine.last().opens.empty());
    EXPECT_EQ(engine.last().opens[0].media, "http://provider.test/live/u/p/p1:LIVE:10.ts");
    // Writing the bound as i + 1 avoids subtracting from an unsigned size that could be 0.
    for (std::size_t i = 0; i + 1 < engine.players().size(); ++i) EXPECT_TRUE(engine.players()[i]->disposed);
    const auto& options = engine.last().options;
    EXPECT_EQ(options.bufferBytes, PlaybackEngine::previewBufferBytes);
    EXPECT_TRUE(options.reconnect);
    EXPECT_EQ(options.title, "Channel 10");
}

TEST_F(LivePreviewControllerTest, AChannelThatCannotBeResolvedFailsWithoutARetry) {
    preview.set(channel(13), true);
    // Ten seconds leave ample time for a retry, which would show up as a second entry in resolved.
    runFor(10'000);
    EXPECT_EQ(preview.state(), PreviewState::failed);
    EXPECT_FALSE(preview.shown()) << "the logo stays";
    EXPECT_EQ(resolved.size(), 1u);
    EXPECT_EQ(opens(), 0u);
    EXPECT_EQ(holds.back(), std::nullopt) << "a failed preview holds no downloads";
}

TEST_F(LivePreviewControllerTest, KeepsThePictureWhileReconnectingAndStartsTheCountAgainAfterAMinute) {
    preview.set(channel(1), true);
    // Past the 300 ms of resolve(), so the player has been opened but has not loaded anything yet.
    runFor(400);
    auto& player = engine.last();
    ASSERT_EQ(player.opens.size(), 1u);
    EXPECT_FALSE(preview.shown());
    player.load(0);
    EXPECT_EQ(preview.state(), PreviewState::playing);
    EXPECT_TRUE(preview.shown());

    player.setBuffering(true);
    EXPECT_EQ(preview.state(), PreviewState::loading);
    EXPECT_TRUE(preview.shown()) << "the last picture stays while it rebuffers";
    player.setBuffering(false);

    // Two drops in a row wait 1 s and 2 s …
    player.fail("dropped");
    runFor(1'000);
    EXPECT_EQ(player.opens.size(), 2u);
    player.fail("dropped again");
    // One millisecond short of the 2 s wait, so the open that follows the next step is proved to
    // come neither early nor late.
    runFor(1'999);
    EXPECT_EQ(player.opens.size(), 2u);
    runFor(1);
    EXPECT_EQ(player.opens.size(), 3u);
    EXPECT_TRUE(preview.shown());
    // … and after a minute of play the next drop is attempt 1 again.
    player.setPlaying(true);
    // If the count had gone on, this drop would be the third in the row and would wait 3 s; the
    // open after 1 s shows that it started again.
    runFor(60'000);
    player.fail("dropped after a minute");
    runFor(1'000);
    EXPECT_EQ(player.opens.size(), 4u);
}

TEST_F(LivePreviewControllerTest, GoingInactiveWhileARetryWaitsCancelsItAndDisposesThePlayer) {
    preview.set(channel(1), true);
    runFor(400);
    auto& player = engine.last();
    player.load(0);
    player.fail("dropped");
    // The same channel is passed with false, so it is the inactive flag alone that ends the
    // preview.
    preview.set(channel(1), false);
    EXPECT_TRUE(player.disposed);
    EXPECT_EQ(preview.state(), PreviewState::idle);
    // The cancelled retry was due after 1 s; running far past it shows that it neither reopens
    // this player nor makes another.
    runFor(10'000);
    EXPECT_EQ(player.opens.size(), 1u);
    EXPECT_EQ(engine.players().size(), 1u);
}

TEST_F(LivePreviewControllerTest, HoldsThePlaylistsDownloadsWhileItLoadsOrPlays) {
    preview.set(channel(1), true);
    // No time has passed since set(), so the hold is in place before the address is even resolved.
    ASSERT_FALSE(holds.empty());
    EXPECT_EQ(holds.back(), std::optional<std::string>("p1"));
    runFor(400);
    engine.last().load(0);
    EXPECT_EQ(holds.size(), 1u) << "held once, not again for every change";
    preview.stop();
    EXPECT_EQ(holds.back(), std::nullopt);
    EXPECT_TRUE(engine.last().disposed) << "its connection is closed before the full player opens";
}

TEST_F(LivePreviewControllerTest, SixFailuresInARowFail) {
    preview.set(channel(1), true);
    runFor(400);
    auto& player = engine.last();
    for (int attempt = 1; attempt <= 5; ++attempt) {
        player.fail("refused");
        // The waits grow by a second each: 1, 2, 3, 4 and 5 s. With the first open that makes six
        // opens, and the sixth failure finds no attempt left.
        runFor(attempt * 1000);
    }
    EXPECT_EQ(player.opens.size(), 6u);
    player.fail("refused");
    EXPECT_EQ(preview.state(), PreviewState::failed);
}

}  // namespace
}  // namespace zuno
