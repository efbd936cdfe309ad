// Which shared libraries zuno-tool loads, as the dynamic loader reports them (LD_DEBUG=files):
// the player's (libmpv and its codecs, about 240 libraries) only for probe, so that every other
// command starts in a few milliseconds. Uses the tool built next to the tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

// Runs the tool with the loader reporting every library it loads (on standard error).
test::ToolRun runReportingLibraries(const std::vector<std::string>& args) {
    setenv("LD_DEBUG", "files", 1);
    test::ToolRun run = test::runTool(fs::path(ZUNO_BIN_DIR) / "zuno-tool", args);
    unsetenv("LD_DEBUG");
    return run;
}

bool loadsPlayer(const test::ToolRun& run) { return run.err.find("libmpv.so") != std::string::npos; }

TEST(ZunoToolLoading, OnlyProbeLoadsThePlayer) {
    if (!fs::exists(fs::path(ZUNO_BIN_DIR) / "zuno-tool")) GTEST_SKIP() << "zuno-tool is not built";
    test::TempDir dir;
    const std::string empty = (dir / "empty").string();
    std::ofstream(empty).flush();

    const std::vector<std::vector<std::string>> others = {
        {}, {"m3u", empty}, {"xmltv", empty}, {"xtream-file", "get_live_streams", empty}, {"import", empty, "--data-dir", (dir / "data").string()}};
    for (const auto& args : others) {
        const test::ToolRun run = runReportingLibraries(args);
        ASSERT_FALSE(run.err.empty()) << "the loader reported nothing";
        EXPECT_FALSE(loadsPlayer(run)) << (args.empty() ? std::string("no command") : args[0]);
    }
    if (!fs::exists(fs::path(ZUNO_BIN_DIR) / "lib/libzuno-probe.so")) GTEST_SKIP() << "built without the player";
    EXPECT_TRUE(loadsPlayer(runReportingLibraries({"probe", empty})));
}

}  // namespace
}  // namespace zuno
