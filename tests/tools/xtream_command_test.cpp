// zuno-tool xtream-file as a user runs it. Uses the tool built next to the tests; skipped when
// it has not been built.

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

using test::ToolRun;

// Runs the built tool's xtream-file command on saved provider answers and checks the summary it
// prints or the error it ends with. The arguments after the command are an action name, the answer
// file and, for the movie list here, a file of categories. Inputs come from the shared fixtures or
// are written to a temporary directory, so no provider has to be running.
class XtreamFileCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(tool)) GTEST_SKIP() << "zuno-tool is not built";
    }

    ToolRun run(std::vector<std::string> args) {
        args.insert(args.begin(), "xtream-file");
        return test::runTool(tool, args);
    }

    // Writes in binary mode because one of the inputs is not text, and returns the path in the
    // form the argument list needs.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }

    const fs::path tool = fs::path(ZUNO_BIN_DIR) / "zuno-tool";
    const fs::path fixtures = fs::path(ZUNO_FIXTURES_DIR) / "providers";
    test::TempDir dir;
};

TEST_F(XtreamFileCommandTest, SummarisesAnAnswer) {
    const ToolRun result = run({"get_vod_streams", (fixtures / "xtream_vod_streams.json").string(),
                            (fixtures / "xtream_vod_categories.json").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto summary = nlohmann::json::parse(result.out);
    // Five answered entries become 4 items and 1 duplicate, so none goes missing. Two of the items
    // are counted under a fallback category, and the categories number 2.
    EXPECT_EQ(summary["answered"], 5);
    EXPECT_EQ(summary["items"], 4);
    EXPECT_EQ(summary["duplicates"], 1);
    EXPECT_EQ(summary["fallbackCategoryItems"], 2);
    EXPECT_EQ(summary["categories"], 2);
    EXPECT_EQ(result.out.find("SECRET"), std::string::npos) << "no address is printed";

    // This answer describes one series, so the call passes no category file and the summary counts
    // episodes.
    const ToolRun episodes = run({"get_series_info", (fixtures / "xtream_series_info.json").string()});
    ASSERT_EQ(episodes.status, 0) << episodes.err;
    EXPECT_EQ(nlohmann::json::parse(episodes.out)["episodes"], 3);
}

TEST_F(XtreamFileCommandTest, RejectedOrUnreadableInputExitsWithStatusTwo) {
    // The cases go from input that cannot be read, through input that is not the expected JSON, to
    // valid JSON that lacks a required name. The random bytes are given an explicit length of 6
    // because they contain a zero byte, at which a plain C string would end. The unknown action
    // gets a valid empty list, so only its name can be the reason for the refusal.
    const std::vector<std::tuple<const char*, std::vector<std::string>, std::string>> cases = {
        {"missing file", {"get_live_streams", (dir / "absent.json").string()}, "Cannot read"},
        {"directory", {"get_live_streams", dir.path().string()}, "Cannot read"},
        {"empty file", {"get_live_streams", write("empty.json", "")}, "unsupported or incomplete response"},
        {"random bytes", {"get_series", write("random.bin", std::string("\x8b\x00\xff{[\"", 6))},
         "unsupported or incomplete response"},
        {"object for a list", {"get_live_categories", write("object.json", R"({"a":1})")},
         "unsupported or incomplete response"},
        {"missing name", {"get_live_streams", write("noname.json", R"([{"stream_id":1}])")}, "incomplete catalog"},
        {"unknown action", {"get_everything", write("list.json", "[]")}, "usage"},
    };
    for (const auto& [name, args, message] : cases) {
        SCOPED_TRACE(name);
        const ToolRun result = run(args);
        EXPECT_EQ(result.status, 2);
        // Looks for a part of the message only, so the text around it, such as a path, may vary.
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace zuno
