// The application's engine over the built player library: libmpv comes into the process only
// with the load, and the engine inside plays across the boundary; a library that cannot be used
// leaves an engine that says why instead of crashing.

#include "player/library_playback_engine.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "player/video_surface.h"
#include "support/loop_wait.h"
#include "support/process_libraries.h"
#include "support/temp_dir.h"
#include "support/test_clips.h"

namespace zuno {
namespace {

const std::string libraryDir = std::string(ZUNO_BIN_DIR) + "/lib";

bool mpvInProcess() { return test::libraryInProcess("libmpv.so"); }

// First in this file: the libraries of the other cases may bring libmpv in themselves.
TEST(LibraryPlaybackEngineTest, LoadsTheEngineOffTheLoopOnlyWhenToldAndPlaysThroughIt) {
    if (!test::testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
    LibraryPlaybackEngine engine(libraryDir + "/libzuno-player.so");
    EXPECT_FALSE(test::runLoopUntil([&] { return engine.settled(); }, std::chrono::milliseconds(200)));
    ASSERT_FALSE(mpvInProcess()) << "libmpv is in the process before the player library is loaded";

    engine.startLoading();
    // The engine is made on the loop once the thread has loaded the library, without a caller.
    ASSERT_TRUE(test::runLoopUntil([&] { return engine.settled(); }));
    EXPECT_TRUE(mpvInProcess());
    EXPECT_EQ(engine.unavailableReason(), "");

    auto session = engine.open({.title = "Test clip", .output = VideoOutput::none, .silent = true});
    session->open(test::testClips()->mp4.string(), std::nullopt, false);
    EXPECT_TRUE(test::runLoopUntil([&] { return session->state().durationMs > 0 && !session->state().audioTracks.empty(); }));
    session->dispose();
}

TEST(LibraryPlaybackEngineTest, AnUnusableLibraryLeavesAnEngineThatSaysWhy) {
    const test::TempDir dir;
    std::ofstream(dir / "libzuno-player.so") << "not a library\n";
    struct Case {
        const char* name;
        std::string library;
        std::string named;  // a part of the reason
    };
    const Case cases[] = {
        {"missing", (dir / "missing/libzuno-player.so").string(), "missing/libzuno-player.so"},
        {"not a library", (dir / "libzuno-player.so").string(), "libzuno-player.so"},
        {"a library of ours without the entry", libraryDir + "/libzuno-probe.so", "zunoPlayerEngine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryPlaybackEngine engine(c.library);
        // Asked before any load was started: the load runs now, and settles.
        const std::string reason = engine.unavailableReason();
        EXPECT_TRUE(engine.settled());
        EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
        try {
            engine.open({.title = "", .output = VideoOutput::none});
            ADD_FAILURE() << "open() did not raise";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), reason);
        }
        EXPECT_THROW(engine.makeView(), std::runtime_error);
    }
}

}  // namespace
}  // namespace zuno
