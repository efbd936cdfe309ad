// zuno-tool m3u as a user runs it, on files and on links served by a loopback provider. Uses the
// tool built next to the tests; skipped when it has not been built.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fake_provider.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tool_run.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

using test::ToolRun;

using test::readFile;

// Each test hands one source, a path or a link, to the tool's m3u command and judges it only by
// exit status, standard output and standard error. A source that works gives status 0 and a JSON
// summary; the refused ones here give status 2 and one exact sentence on standard error. Files the
// tests make up go into a temporary directory first, because the tool is given their path. The
// link test runs the same address twice and changes the provider's answer in between.
class M3uCommandTest : public ::testing::Test {
protected:
    // A skip raised in SetUp() keeps GoogleTest from running the test body, so the tests need no
    // check of their own.
    void SetUp() override {
        if (!fs::exists(tool)) GTEST_SKIP() << "zuno-tool is not built";
    }

    ToolRun run(const std::string& source) { return test::runTool(tool, {"m3u", source}); }

    std::string write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool gets the path.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }

    const fs::path tool = fs::path(ZUNO_BIN_DIR) / "zuno-tool";
    const fs::path fixture = fs::path(ZUNO_FIXTURES_DIR) / "providers/m3u/mixed_catalog.m3u";
    test::TempDir dir;
};

TEST_F(M3uCommandTest, SummarisesAPlaylistFile) {
    const ToolRun result = run(fixture.string());
    ASSERT_EQ(result.status, 0) << result.err;
    // Comparing parsed JSON ignores key order and spacing, but an extra or absent key fails. The
    // numbers add up: 4 live + 3 movies + 5 episodes are 12 entries, and 4 + 2 + 5 in the catalog
    // plus 1 duplicate are 12 again.
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(R"({
        "entries": 12, "live": 4, "movies": 3, "episodes": 5, "guideUrls": 2, "truncated": false,
        "catalog": {"live": 4, "movies": 2, "series": 2, "episodes": 5, "duplicates": 1,
                    "groups": {"LIVE": 4, "MOVIES": 2, "SERIES": 2}}})"));
    EXPECT_EQ(result.out.find("secret"), std::string::npos);
}

TEST_F(M3uCommandTest, SummarisesARealPlaylist) {
    const fs::path real = fs::path(ZUNO_TESTDATA_DIR) / "m3u/iptv-org-all.m3u";
    ZUNO_SKIP_WITHOUT_TEST_DATA(real);
    const ToolRun result = run(real.string());
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json summary = nlohmann::json::parse(result.out);
    EXPECT_EQ(summary["entries"], 21134);
    EXPECT_EQ(summary["guideUrls"], 106);
    const nlohmann::json& catalog = summary["catalog"];
    // Shows that no entry gets lost between file and catalog. Episodes are not in the sum, so it
    // holds only while this file yields none.
    EXPECT_EQ(catalog["live"].get<int>() + catalog["movies"].get<int>() + catalog["duplicates"].get<int>(), 21134);
    EXPECT_GT(catalog["duplicates"].get<int>(), 0) << "the file repeats streams on purpose";
}

TEST_F(M3uCommandTest, DownloadsALinkWithoutShowingItsSecrets) {
    test::FakeProvider provider;
    provider.setPlaylist(readFile(fixture));
    const ToolRun result = run(provider.url("/get.php?username=user&password=topsecret"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["entries"], 12);
    // One run makes exactly one request. This has to be checked before the second run below adds
    // to the count.
    EXPECT_EQ(provider.server().requestCount("/get.php"), 1u);

    provider.failPath("/get.php", test::Fault::unauthorized());
    const ToolRun refused = run(provider.url("/get.php?username=user&password=topsecret"));
    EXPECT_EQ(refused.status, 2);
    // Equality, not a search, so nothing may be appended to the sentence, such as the address that
    // was refused.
    EXPECT_EQ(refused.err, "The provider rejected your credentials.\n");
    for (const ToolRun* run : {&result, &refused}) {
        EXPECT_EQ(run->out.find("topsecret"), std::string::npos);
        EXPECT_EQ(run->err.find("topsecret"), std::string::npos);
    }
}

TEST_F(M3uCommandTest, UnreadableOrRejectedInputExitsWithStatusTwo) {
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    // The seed is fixed and the standard defines this generator's sequence, so the noise is the
    // same on every machine.
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    struct Case {
        const char* name;
        std::string source;
        std::string message;
    };
    const std::string fifo = (dir / "fifo.m3u").string();
    // Nothing ever writes to this FIFO. An ordinary blocking open would wait forever, so the tool
    // has to recognise the type without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The files are written while this list is built. /proc/self/mem is the tool's own memory: it
    // can be opened, but reading at offset 0 fails because nothing is mapped there, which reaches
    // the read error rather than the folder or device one.
    const std::vector<Case> cases = {
        {"a missing file", (dir / "missing.m3u").string(), "Choose the M3U file again to refresh this playlist.\n"},
        {"a directory", dir.path().string(), "Choose an M3U file, not a folder or a device.\n"},
        {"a FIFO without a writer", fifo, "Choose an M3U file, not a folder or a device.\n"},
        {"an unreadable file", "/proc/self/mem", "The M3U file could not be read. Check that it may be opened.\n"},
        {"an empty file", write("empty.m3u", ""), "The file is not an M3U playlist.\n"},
        {"an HTML page", write("page.m3u", "<html><body>Sign in</body></html>"), "The file is not an M3U playlist.\n"},
        {"random bytes", write("noise.m3u", noise), "The file is not an M3U playlist.\n"},
        {"another scheme", "ftp://host.example/list.m3u", "Enter a complete http:// or https:// server URL.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun result = run(c.source);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace zuno
