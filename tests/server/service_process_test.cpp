// The service as a program: its own cluster from nothing, a clean stop on SIGTERM, several
// instances on one database, and a refused command line.

#include <filesystem>

#include "server/sync_server_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuno::test {
namespace {

using nlohmann::json;

class ServiceProcessTest : public SyncServerTest {};

TEST_F(ServiceProcessTest, AnotherInstanceServesTheSameAccountsAndLeavesTheClusterRunning) {
    ServerProcess second;
    std::string url = second.start({"--local", server().clusterDir().string(), "--port", "0", "--api-key", server().apiKey(),
                                    "--mail-log", (server().dir() / "mail2.jsonl").string()},
                                   server().dir() / "second.log");
    ASSERT_FALSE(url.empty());
    ASSERT_NE(url, server().baseUrl());

    // A session opened through one instance works through the other, both ways.
    SignedIn who = server().signInWithKeys(uniqueEmail("roaming"), "dmVyaWZpZXI=");
    json changes{{"verifier", "dmVyaWZpZXI="}, {"profiles", {{{"id", "p"}, {"name", "Here"}, {"avatar", 1}, {"updated_at", 5}, {"deleted", false}}}}};
    EXPECT_EQ(callAt(url, server().apiKey(), "POST", "/rest/v1/rpc/sync_push", {{"changes", changes}}, who.accessToken).status, 200);
    auto pulled = server().rpc("sync_pull", {{"since", 0}}, who.accessToken);
    EXPECT_EQ(pulled.body["profiles"][0]["name"], "Here");

    // The second instance did not start the cluster, so stopping it leaves the first serving.
    EXPECT_EQ(second.stop(), 0);
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, who.accessToken).status, 200);
}

TEST_F(ServiceProcessTest, CreatesItsClusterAndStopsItOnSigterm) {
    TempDir dir;
    ServerProcess process;
    std::string url = process.start({"--local", (dir / "fresh").string(), "--port", "0", "--api-key", "k", "--no-fsync"},
                                    dir / "server.log");
    ASSERT_FALSE(url.empty());
    auto refused = callAt(url, "k", "GET", "/rest/v1/sync_keys");
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.body.contains("message"));
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh" / "data" / "postmaster.pid"));

    EXPECT_EQ(process.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "fresh" / "data" / "postmaster.pid"));
}

TEST_F(ServiceProcessTest, RefusesAnIncompleteCommandLine) {
    auto binary = std::filesystem::path(ZUNO_BIN_DIR) / "zuno-sync-server";
    const std::vector<std::vector<std::string>> cases{
        {"--local", "/tmp/x"},                                  // no key
        {"--api-key", "k"},                                     // no database
        {"--local", "/tmp/x", "--database", "db", "--api-key", "k"},  // both
        {"--local", "/tmp/x", "--api-key", "k", "--port", "70000"},
    };
    for (const auto& args : cases) {
        ToolRun run = runTool(binary, args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
}  // namespace zuno::test
