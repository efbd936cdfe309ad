#include "player/playback_session.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "player/mpv_engine.h"
#include "data/records/playback_rules.h"
#include "support/test_clips.h"
#include "support/thread_count.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;
using test::runLoopUntil;
using test::threadCount;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlaybackSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
        clips = *test::testClips();
    }

    std::unique_ptr<PlaybackSession> openSession(bool reconnect = false) {
        auto session = engine.open({.bufferBytes = PlaybackEngine::previewBufferBytes,
                                    .reconnect = reconnect,
                                    .title = "Test clip",
                                    .output = VideoOutput::none});
        session->listen([this](const PlayerEvent& event) {
            if (event.change == PlayerChange::error) errors.push_back(event.error);
            if (event.change == PlayerChange::completed) ++completions;
        });
        return session;
    }

    MpvEngine engine;
    test::TestClips clips;
    std::vector<std::string> errors;
    int completions = 0;
};

TEST_F(PlaybackSessionTest, OpensAtTheStartPositionWithDurationAndTrackLists) {
    auto session = openSession();
    session->open(clips.mp4.string(), 4'000, false);
    ASSERT_TRUE(runLoopUntil([&] { return session->state().durationMs > 0 && !session->state().audioTracks.empty(); }));
    const auto& state = session->state();
    EXPECT_NEAR(static_cast<double>(state.durationMs), 10'000, 200);
    EXPECT_TRUE(runLoopUntil([&] { return session->state().positionMs >= 3'900; }, 3s));
    EXPECT_LE(state.positionMs, 4'200);
    EXPECT_FALSE(state.playing);  // opened paused

    ASSERT_EQ(state.audioTracks.size(), 2u);
    EXPECT_EQ(state.audioTracks[0].language, "eng");
    EXPECT_EQ(state.audioTracks[0].channels, 2);
    EXPECT_EQ(state.audioTracks[1].language, "ger");
    EXPECT_EQ(state.audioTracks[1].channels, 1);
    ASSERT_EQ(state.subtitleTracks.size(), 1u);
    EXPECT_EQ(state.subtitleTracks[0].language, "fre");
    for (const auto& track : state.audioTracks) EXPECT_TRUE(track.id != "auto" && track.id != "no");

    session->setAudioTrack(state.audioTracks[1].id);
    session->setSubtitleTrack("no");
    EXPECT_TRUE(runLoopUntil([&] { return session->state().audioTrack == session->state().audioTracks[1].id; }));
    EXPECT_TRUE(runLoopUntil([&] { return session->state().subtitleTrack == "no"; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlaybackSessionTest, PlaysToTheEndAndReportsCompletionOnce) {
    auto session = openSession();
    session->open(clips.mp4.string(), 8'500, true);
    ASSERT_TRUE(runLoopUntil([&] { return session->state().playing; }));
    ASSERT_TRUE(runLoopUntil([&] { return completions > 0; }, 15s));
    runLoopUntil([] { return false; }, 300ms);
    EXPECT_EQ(completions, 1);
    const auto& state = session->state();
    EXPECT_TRUE(state.completed);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(PlaybackRules::ending(state.positionMs, state.durationMs), PlaybackEnding::FINISHED)
        << state.positionMs << " of " << state.durationMs;
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlaybackSessionTest, StreamsOverHttpWithRangeAndSeeks) {
    test::LoopbackServer server;
    const std::string body = readFile(clips.ts);
    server.get("/live/clip.ts", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "video/mp2t");  // the server answers Range requests with 206
    });
    auto session = openSession(true);
    session->open(server.url("/live/clip.ts"));
    ASSERT_TRUE(runLoopUntil([&] { return session->state().playing && session->state().positionMs > 200; }, 15s));
    EXPECT_NEAR(static_cast<double>(session->state().durationMs), 10'000, 500);
    session->seek(6'000);
    EXPECT_TRUE(runLoopUntil([&] { return session->state().positionMs >= 6'000; }, 10s));
    session->pause();
    EXPECT_TRUE(runLoopUntil([&] { return !session->state().playing; }));
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_GE(server.requestCount("/live/clip.ts"), 1u);
    EXPECT_EQ(server.requests().front().header("range").rfind("bytes=", 0), 0u);
}

TEST_F(PlaybackSessionTest, UnreachableAddressIsReportedAsAnErrorMessage) {
    auto session = openSession();
    session->open("http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/movie/u/p/1.mp4");
    ASSERT_TRUE(runLoopUntil([&] { return !errors.empty(); }, 30s));
    EXPECT_FALSE(errors.front().empty());
    EXPECT_FALSE(session->state().playing);
    EXPECT_EQ(completions, 0);
}

TEST_F(PlaybackSessionTest, NetworkStreamsNeverReachFilesAndDownloadedCopiesOnlyFiles) {
    test::LoopbackServer server;
    const std::string body = readFile(clips.ts);
    server.get("/live/clip.ts", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "video/mp2t");
    });
    struct Case {
        const char* name;
        MediaOrigin origin;
        std::string media;
        bool plays;
    };
    const Case cases[] = {
        {"a stream's address that is a local path", MediaOrigin::network, clips.mp4.string(), false},
        {"a stream's address that is a file address", MediaOrigin::network, "file://" + clips.mp4.string(), false},
        {"a stream's address in the engine's own scheme", MediaOrigin::network, "edl://" + clips.mp4.string(), false},
        {"a stream over HTTP", MediaOrigin::network, server.url("/live/clip.ts"), true},
        {"a downloaded copy", MediaOrigin::localFile, clips.mp4.string(), true},
        {"a downloaded copy's row pointing at the network", MediaOrigin::localFile, server.url("/live/clip.ts"), false},
    };
    for (const auto& c : cases) {
        errors.clear();
        auto session = engine.open({.title = "Test clip", .output = VideoOutput::none, .origin = c.origin});
        session->listen([this](const PlayerEvent& event) {
            if (event.change == PlayerChange::error) errors.push_back(event.error);
        });
        session->open(c.media);
        EXPECT_TRUE(runLoopUntil([&] { return session->state().playing || !errors.empty(); }, 15s)) << c.name;
        EXPECT_EQ(session->state().playing, c.plays) << c.name;
        EXPECT_EQ(errors.empty(), c.plays) << c.name;
    }
}

TEST_F(PlaybackSessionTest, DisposingWhilePlayingStopsEveryThreadAndTransfer) {
    // A stream that never ends: the transfer stays open until the player lets go of it.
    test::LoopbackServer server;
    const std::string body = readFile(clips.ts);
    std::atomic<bool> streaming{false}, closed{false};
    server.get("/live/endless.ts", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("video/mp2t", [&](std::size_t, httplib::DataSink& sink) {
            streaming = true;
            for (std::size_t sent = 0; sent < body.size() && !server.stopping(); sent += 4096) {
                if (!sink.write(body.data() + sent, std::min<std::size_t>(4096, body.size() - sent))) {
                    closed = true;
                    return false;
                }
                server.pause(20ms);
            }
            closed = true;
            return false;
        });
    });
    {
        // The engine's first session may start threads that live as long as the process.
        auto warmUp = openSession();
        warmUp->dispose();
    }
    const auto before = threadCount();
    auto session = openSession(true);
    session->open(server.url("/live/endless.ts"));
    ASSERT_TRUE(runLoopUntil([&] { return session->state().playing && streaming; }, 15s));
    EXPECT_GT(threadCount(), before);
    session->dispose();
    // Threads the engine told to end may take a moment to be gone from the process.
    EXPECT_TRUE(runLoopUntil([&] { return threadCount() <= before; }, 5s))
        << threadCount() << " threads after disposing, " << before << " before playing";
    EXPECT_TRUE(runLoopUntil([&] { return closed.load(); }, 5s));
    EXPECT_EQ(session->nativePlayer(), nullptr);
    session->play();  // harmless once disposed
    EXPECT_FALSE(session->state().playing);
}

}  // namespace
}  // namespace zuno
