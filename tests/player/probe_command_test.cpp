// zuno-tool probe as a user runs it, on a clip file and on a stream served over loopback HTTP.
// Uses the tool built next to the tests; skipped when it or ffmpeg is missing.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/test_clips.h"
#include "support/file_text.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

class ProbeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(tool)) GTEST_SKIP() << "zuno-tool is not built";
        if (!test::testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
        clips = *test::testClips();
    }

    test::ToolRun probe(std::vector<std::string> args) {
        args.insert(args.begin(), "probe");
        return test::runTool(tool, args);
    }

    const fs::path tool = fs::path(ZUNO_BIN_DIR) / "zuno-tool";
    test::TestClips clips;
};

TEST_F(ProbeCommandTest, ListsDurationAndTracksOfAFile) {
    auto result = probe({clips.mp4.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    auto json = nlohmann::json::parse(result.out);
    EXPECT_NEAR(json["duration"].get<double>(), 10'000, 200);
    EXPECT_FALSE(json.contains("position"));
    EXPECT_FALSE(json.contains("ending"));
    ASSERT_EQ(json["audio"].size(), 2u);
    EXPECT_EQ(json["audio"][0]["lang"], "eng");
    EXPECT_EQ(json["audio"][0]["language"], "English");
    EXPECT_EQ(json["audio"][0]["channels"], 2);
    EXPECT_EQ(json["audio"][1]["lang"], "ger");
    EXPECT_EQ(json["audio"][1]["language"], "German");
    EXPECT_EQ(json["audio"][1]["channels"], 1);
    EXPECT_TRUE(json["audio"][0].contains("id") && json["audio"][0].contains("title"));
    ASSERT_EQ(json["subtitles"].size(), 1u);
    EXPECT_EQ(json["subtitles"][0]["lang"], "fre");
    EXPECT_EQ(json["subtitles"][0]["language"], "French");
}

TEST_F(ProbeCommandTest, PlaysForAWhileAndClassifiesTheEnd) {
    test::LoopbackServer server;
    const std::string body = test::readFile(clips.ts);
    server.get("/movie/clip.ts", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "video/mp2t");
    });

    auto partway = probe({server.url("/movie/clip.ts"), "--play-seconds", "1.5"});
    ASSERT_EQ(partway.status, 0) << partway.err;
    auto json = nlohmann::json::parse(partway.out);
    EXPECT_GT(json["position"].get<long long>(), 500);
    EXPECT_LT(json["position"].get<long long>(), 5'000);
    EXPECT_TRUE(json["ending"].is_null());

    // Asked for far longer than the clip, so that a loaded machine still reaches the end, where
    // the probe stops.
    auto whole = probe({server.url("/movie/clip.ts"), "--play-seconds", "120"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    json = nlohmann::json::parse(whole.out);
    EXPECT_EQ(json["ending"], "FINISHED");
    EXPECT_NEAR(json["position"].get<double>(), json["duration"].get<double>(), 500);
}

TEST_F(ProbeCommandTest, UnplayableInputPrintsTheEngineErrorAndFails) {
    test::TempDir dir;
    std::ofstream(dir / "notes.txt") << "not a video\n";
    const std::string unreachable =
        "http://user:secret@127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/movie/user/secret/1.ts";
    for (const auto& source : {unreachable, (dir / "notes.txt").string(), (dir / "missing.mp4").string()}) {
        auto result = probe({source});
        EXPECT_EQ(result.status, 2) << source;
        EXPECT_TRUE(result.out.empty()) << source;
        EXPECT_FALSE(result.err.empty()) << source;
        EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
    }
    EXPECT_EQ(probe({clips.mp4.string(), "--play-seconds"}).status, 2);
    EXPECT_EQ(probe({clips.mp4.string(), "--play-seconds", "soon"}).status, 2);
}

// A link that streams text without end (a playlist, subtitles, anything) ends with the engine's
// message and status 2, in bounded memory: the tool runs under an address-space limit, so that
// reading such a stream whole fails this test instead of filling the machine.
TEST_F(ProbeCommandTest, AnEndlessTextStreamEndsWithTheEnginesMessage) {
    test::LoopbackServer server;
    const std::map<std::string, std::pair<std::string, std::string>> bodies = {
        {"/playlist", {"#EXTM3U\n", "#EXTINF:-1,Channel\nhttp://127.0.0.1:1/live/1.ts\n"}},
        {"/subtitles", {"", "1\n00:00:01,000 --> 00:00:02,000\nA line\n\n"}},
        {"/captions", {"WEBVTT\n\n", "00:00:01.000 --> 00:00:02.000\nA line\n\n"}},
        {"/text", {"", "lorem ipsum dolor sit amet\n"}},
    };
    for (const auto& [path, body] : bodies) {
        server.get(path, [&server, body](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [&server, body](std::size_t offset, httplib::DataSink& sink) {
                std::string piece = offset == 0 ? body.first : "";
                while (piece.size() < 64 * 1024) piece += body.second;
                return !server.stopping() && sink.write(piece.data(), piece.size());
            });
        });
    }
    for (const auto& [path, body] : bodies) {
        SCOPED_TRACE(path);
        const auto result = test::runTool("/bin/sh", {"-c", "ulimit -v 2000000; exec \"$0\" probe \"$1\"", tool.string(),
                                                      server.url(path)});
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_FALSE(result.err.empty()) << "the engine's message";
        EXPECT_TRUE(result.out.empty());
    }
}

}  // namespace
}  // namespace zuno
