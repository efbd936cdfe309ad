// The playback screen's logic on the real engine (no picture, no sound) and the real clock: a
// live channel served over loopback whose first connection drops mid-stream plays on.

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "player/playback_controller.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"
#include "support/test_clips.h"
#include "support/test_engines.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;

TEST(PlaybackRecoveryTest, ALiveStreamThatDropsMidStreamIsRecovered) {
    if (!test::testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
    std::ifstream in(test::testClips()->ts, std::ios::binary);
    const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    test::LoopbackServer server;
    std::atomic<int> connections{0};
    server.get("/live/u/p/7.ts", [&](const httplib::Request&, httplib::Response& response) {
        const bool first = connections++ == 0;
        response.set_chunked_content_provider("video/mp2t", [&, first](std::size_t offset, httplib::DataSink& sink) {
            // The first connection ends a third of the way in, as a dropped stream does.
            const std::size_t end = first ? body.size() / 3 : body.size();
            if (offset >= end || server.stopping()) return false;
            const std::size_t piece = std::min<std::size_t>(8192, end - offset);
            sink.write(body.data() + offset, piece);
            server.pause(5ms);
            return true;
        });
    });

    test::HeadlessEngine engine;
    SystemClock clock;
    PlaybackScreenInput input;
    input.item.kind = ContentKind::LIVE;
    input.item.id = "p1:LIVE:7";
    input.item.title = "Channel 7";
    input.item.streamUrl = server.url("/live/u/p/7.ts");
    PlaybackController controller(engine, clock, input);

    ASSERT_TRUE(test::runLoopUntil([&] { return controller.player().playing; }, 15s)) << "never played";
    ASSERT_TRUE(test::runLoopUntil([&] { return connections >= 2; }, 20s)) << "the drop was not followed by a reconnect";
    EXPECT_TRUE(test::runLoopUntil([&] { return controller.player().playing && !controller.reconnecting(); }, 20s));
    EXPECT_FALSE(controller.error()) << *controller.error();
}

}  // namespace
}  // namespace zuno
