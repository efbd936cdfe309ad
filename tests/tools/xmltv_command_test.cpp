// zuno-tool xmltv as a user runs it, on guide files and on links served by a loopback guide host.
// Uses the tool built next to the tests; skipped when it has not been built.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/guide_host.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "support/tool_run.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

using test::GuideHost;
using test::ToolRun;

// 2024-01-01T00:00:00Z, and a guide of three programmes around it on two channels.
constexpr long long newYear = 1704067200000;
// The third programme has a +0100 offset: 00:30 there is 23:30 UTC on the day before. So the
// earliest start, newYear - 1800000, comes last in the text, and a reader that ignored offsets or
// trusted file order would report the wrong firstStart. The latest start is "Two" at 01:00 UTC,
// newYear + 3600000.
const std::string smallGuide =
    "<tv><programme start=\"20240101000000 +0000\" stop=\"20240101010000 +0000\" channel=\"a\"><title>One</title>"
    "</programme><programme start=\"20240101010000 +0000\" stop=\"20240101020000 +0000\" channel=\"a\">"
    "<title>Two</title></programme><programme start=\"20240101003000 +0100\" stop=\"20240101020000 +0100\" "
    "channel=\"b\"><title>Three</title></programme></tv>";

class XmlTvCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(tool)) GTEST_SKIP() << "zuno-tool is not built";
    }

    ToolRun run(std::vector<std::string> args) {
        // The arguments are taken by value, so the caller's row stays as it was. An empty list
        // becomes the bare command, which is the "no source" case.
        args.insert(args.begin(), "xmltv");
        return test::runTool(tool, args);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        // Binary mode matters here because some tests write gzip bytes.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }

    const fs::path tool = fs::path(ZUNO_BIN_DIR) / "zuno-tool";
    test::TempDir dir;
};

TEST_F(XmlTvCommandTest, SummarisesAGuideFromAFileOrALink) {
    const nlohmann::json expected = {
        {"programmes", 3}, {"channels", 2}, {"firstStart", newYear - 1800000}, {"lastStart", newYear + 3600000}};
    GuideHost host;
    // The time is passed in, so the result does not depend on the day the test runs.
    const std::string now = std::to_string(newYear);
    struct Case {
        const char* name;
        std::string source;
    };
    // Four routes carry the same guide and must give the same summary. The host is declared
    // earlier because its links have to answer while the loop runs.
    const Case cases[] = {
        {"plain file", write("guide.xml", smallGuide)},
        {"gzip file", write("guide.xml.gz", test::FakeProvider::gzip(smallGuide))},
        {"gzip link without encoding", host.serve("/guide.xml.gz", smallGuide, GuideHost::Encoding::gzipFile)},
        {"link with transfer encoding", host.serve("/guide.xml", smallGuide, GuideHost::Encoding::gzipTransfer)},
    };
    for (const Case& c : cases) {
        const ToolRun result = run({c.source, "--now", now});
        // Stops before the parse, which would throw on the empty output of a failed run.
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out), expected) << c.name;
    }
    // Far from the guide's day nothing is kept.
    const ToolRun later = run({cases[0].source, "--now", std::to_string(newYear + 10LL * 86400000)});
    ASSERT_EQ(later.status, 0) << later.err;
    // The starts are null, not 0, since 0 would be a valid time in 1970.
    EXPECT_EQ(nlohmann::json::parse(later.out),
              (nlohmann::json{{"programmes", 0}, {"channels", 0}, {"firstStart", nullptr}, {"lastStart", nullptr}}));
}

TEST_F(XmlTvCommandTest, RefusesBadGuidesAndArguments) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;  // the start of standard error
    };
    // Apart from the one thing named, each input is acceptable: the first is an empty guide but
    // for its internal subset, and the --now rows use a good guide. The two extremes are the ends
    // of the 64-bit range, so they are valid numbers and are refused for their size alone.
    const Case cases[] = {
        {"internal subset", {write("bomb.xml", "<!DOCTYPE tv [<!ENTITY a \"b\">]><tv/>")},
         "Internal guide entities are unsupported."},
        {"not a guide", {write("page.html", "<html/>")}, "Unsupported guide"},
        {"missing file", {(dir / "none.xml").string()}, "Cannot read"},
        {"bad --now", {write("g.xml", smallGuide), "--now", "soon"}, "usage: zuno-tool xmltv"},
        // The window around "now" must not overflow.
        {"--now at the largest integer", {write("g.xml", smallGuide), "--now", "9223372036854775807"}, "usage: zuno-tool xmltv"},
        {"--now at the smallest integer", {write("g.xml", smallGuide), "--now", "-9223372036854775808"}, "usage: zuno-tool xmltv"},
        {"no source", {}, "usage: zuno-tool xmltv"},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        // With a start position of 0, rfind() can match only at the very beginning, so this is a
        // "starts with" test. What follows, such as a path, is left open.
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.name << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << c.name;
    }
}

TEST_F(XmlTvCommandTest, ReadsARealGuideTheSamePlainAndCompressed) {
    const fs::path plain = fs::path(ZUNO_TESTDATA_DIR) / "xmltv/th-akkradet-guide.xml";
    ZUNO_SKIP_WITHOUT_TEST_DATA(plain);
    const std::string now = "1787486400000";  // 2026-08-23T12:00Z, inside the guide's days
    const ToolRun a = run({plain.string(), "--now", now});
    const ToolRun b = run({plain.string() + ".gz", "--now", now});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // Compares the raw text, so even the order of keys and the spacing must agree.
    EXPECT_EQ(a.out, b.out);
    // Two empty summaries would also be equal. This makes sure the chosen time really falls inside
    // the guide.
    EXPECT_GT(nlohmann::json::parse(a.out)["programmes"].get<int>(), 1000);
}

}  // namespace
}  // namespace zuno
