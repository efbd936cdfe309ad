// zuno-tool sync as a second device against the real sync service: it signs in with the mailed
// code and a passphrase from standard input, approves this device's pairing link as a phone
// would, and reports what a pull changed.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/event_loop.h"
#include "data/storage/user_repository.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_engine.h"
#include "server/sync_server_fixture.h"
#include "state/services.h"
#include "support/loop_wait.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

const fs::path tool = fs::path(ZUNO_BIN_DIR) / "zuno-tool";

Task<void> approve(SyncEngine& engine, PairingApproval approval) {
    co_await engine.signInWithPairing(std::move(approval.tokenType), std::move(approval.tokenHash),
                                      std::move(approval.keys));
}

class SyncCommandTest : public test::SyncServerTest {
protected:
    // zuno-tool sync <args> on the phone's data directory, with `input` on standard input.
    test::ToolRun phone(std::vector<std::string> args, std::function<std::string()> input = [] { return ""; }) {
        std::vector<std::string> all = {"sync"};
        all.insert(all.end(), args.begin(), args.end());
        for (const std::string& option :
             {std::string("--data-dir"), phoneDirectory.path().string(), std::string("--service"), server().baseUrl(),
              std::string("--key"), server().apiKey()}) {
            all.push_back(option);
        }
        return test::runTool(tool, all, std::move(input));
    }

    // The code the service mails once the tool has asked for it.
    std::string mailedCode(const std::string& email) {
        for (int tries = 0; tries < 200; ++tries) {
            auto code = server().lastCode(email);
            if (!code.empty()) return code + "\n";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "\n";
    }

    static nlohmann::json json(const test::ToolRun& run) {
        return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
    }

    test::TempDir phoneDirectory;
    test::TempDir desktopDirectory;
};

TEST_F(SyncCommandTest, ThePhoneOnTheCommandLineApprovesThePairingOfThisDevice) {
    const auto email = uniqueEmail("tool-pairing");
    auto signedIn = phone({"sign-in", email}, [&] { return mailedCode(email); });
    ASSERT_EQ(signedIn.status, 0) << signedIn.err;
    EXPECT_EQ(json(signedIn)["phase"], "locked");
    auto unlocked = phone({"unlock"}, [] { return "phone passphrase\n"; });
    ASSERT_EQ(unlocked.status, 0) << unlocked.err;
    EXPECT_EQ(json(unlocked)["phase"], "ready");
    EXPECT_EQ(phone({"status"}).out.find("phone passphrase"), std::string::npos);

    // This device: the program's own services, paired through the link the QR code would show.
    auto services = runUntilComplete(Services::create(desktopDirectory.path().string(), sharedProcessClock(),
                                                      SyncEndpoint{server().baseUrl(), server().apiKey()}));
    auto& engine = services->syncEngine();
    runUntilComplete(engine.start());
    ASSERT_EQ(engine.status().phase, SyncPhase::signedOut);
    DevicePairingState state;
    DevicePairing pairing(
        services->syncClient(), "test desktop",
        [&engine](PairingApproval approval) { return approve(engine, std::move(approval)); },
        [&state](const DevicePairingState& next) { state = next; }, services->clock());
    pairing.start();
    ASSERT_TRUE(test::runLoopUntil([&] { return state.link.has_value(); }));

    auto approved = phone({"pair-approve", *state.link});
    ASSERT_EQ(approved.status, 0) << approved.err;
    ASSERT_TRUE(test::runLoopUntil([&] { return engine.status().phase == SyncPhase::ready; }, std::chrono::seconds(30)))
        << engine.status().error.value_or("");
    pairing.stop();
    EXPECT_EQ(engine.status().passphraseExists, true);

    // Both hold the same keys: what this device makes, the phone reads.
    runUntilComplete(services->users().saveProfile(std::nullopt, "Living room", 2));
    runUntilComplete(engine.syncNow());
    ASSERT_EQ(engine.status().error, std::nullopt);
    auto pulled = phone({"pull"});
    ASSERT_EQ(pulled.status, 0) << pulled.err;
    auto added = json(pulled)["profiles"]["added"];
    ASSERT_EQ(added.size(), 1u) << pulled.out;
    EXPECT_EQ(added[0]["name"], "Living room");
    EXPECT_EQ(added[0]["avatar"], 2);
    // Nothing new the second time.
    EXPECT_EQ(json(phone({"pull"}))["profiles"]["added"].size(), 0u);
}

TEST_F(SyncCommandTest, RefusesWhatItCannotDo) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"pushBeforeSigningIn", {"push"}, 1, "Sign in and unlock sync on this device first."},
        {"unlockWithoutSession", {"unlock"}, 1, "Sign in to sync."},
        {"badEmail", {"sign-in", "not-an-address"}, 1, "Enter a valid email address."},
        {"unknownCommand", {"sideload"}, 2, "usage:"},
    };
    for (const auto& c : cases) {
        auto run = phone(c.args, [] { return "whatever passphrase\n"; });
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.name << ": " << run.err;
    }
}

}  // namespace
}  // namespace zuno
