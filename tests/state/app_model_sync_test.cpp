// The sync screen's actions driven through the model against the real sync service on a
// throwaway cluster: code sign-in, the passphrase, and pairing a second device with the first.

#include <string>

#include <gtest/gtest.h>

#include "data/sync/device_pairing.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_service_client.h"
#include "server/sync_server_fixture.h"
#include "support/model_harness.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

using test::ModelHarness;

class AppModelSyncTest : public test::SyncServerTest {
protected:
    // Every call builds a separate harness pointed at the same server, already started. The caller
    // owns it and must keep it alive while using references to its model.
    std::unique_ptr<ModelHarness> device() {
        auto harness = std::make_unique<ModelHarness>(AppModelOptions{},
                                                      SyncEndpoint{server().baseUrl(), server().apiKey()});
        harness->start();
        return harness;
    }

    static bool waitForPhase(ModelHarness& h, SyncPhase phase) {
        return h.runUntil([&] { return h.state().sync.syncStatus.phase == phase && !h.state().sync.syncStatus.busy; },
                                  std::chrono::seconds(60));
    }

    // Typed on the first device only. The second one becomes ready through the keys it receives by
    // pairing.
    static constexpr const char* passphrase = "a long and private passphrase";
};

TEST_F(AppModelSyncTest, SignInUnlockAndPairASecondDevice) {
    const std::string email = uniqueEmail("model");
    auto first = device();
    auto& m = first->model();
    EXPECT_EQ(first->state().sync.syncStatus.phase, SyncPhase::signedOut);
    m.showSync();

    // A wrong code leaves the screen waiting for the right one, with the engine's message.
    m.syncSendCode(email);
    ASSERT_TRUE(waitForPhase(*first, SyncPhase::codeSent)) << first->state().sync.syncStatus.error.value_or("");
    const std::string code = server().lastCode(email);
    ASSERT_FALSE(code.empty());
    m.syncVerifyCode(code == "000000" ? "111111" : "000000");
    ASSERT_TRUE(first->runUntil([&] { return first->state().sync.syncStatus.error.has_value(); },
                                   std::chrono::seconds(60)));
    ASSERT_TRUE(waitForPhase(*first, SyncPhase::codeSent));

    m.syncVerifyCode(code);
    ASSERT_TRUE(waitForPhase(*first, SyncPhase::locked)) << first->state().sync.syncStatus.error.value_or("");
    EXPECT_EQ(first->state().sync.syncStatus.email, email);
    m.syncUnlock(passphrase);
    ASSERT_TRUE(waitForPhase(*first, SyncPhase::ready)) << first->state().sync.syncStatus.error.value_or("");
    ASSERT_TRUE(first->runUntil([&] { return first->state().sync.syncStatus.lastSyncAt.has_value(); },
                                   std::chrono::seconds(60)));

    // The second device shows a code; the first approves it as the phone would.
    auto second = device();
    second->model().showSync();
    second->model().startPairing();
    ASSERT_TRUE(second->state().sync.pairingState);
    ASSERT_TRUE(second->runUntil(
        [&] { return second->state().sync.pairingState && second->state().sync.pairingState->link.has_value(); },
        std::chrono::seconds(60)));
    const std::string link = *second->state().sync.pairingState->link;
    const std::string userCode = *second->state().sync.pairingState->userCode;
    const std::string secret = link.substr(link.find("#s=") + 3);
    const auto keys = first->services().syncEngine().keys();
    ASSERT_TRUE(keys);
    first->complete(first->services().syncClient().pairApprove(userCode, sealPairingKeys(secret, userCode, *keys)));

    ASSERT_TRUE(waitForPhase(*second, SyncPhase::ready)) << second->state().sync.syncStatus.error.value_or("");
    ASSERT_TRUE(second->runUntil([&] { return !second->state().sync.pairingState.has_value(); },
                                   std::chrono::seconds(30)))
        << "a successful pairing closes";
    EXPECT_EQ(second->state().sync.syncStatus.email, email);

    // Signing out through the model.
    second->model().syncSignOut();
    ASSERT_TRUE(waitForPhase(*second, SyncPhase::signedOut));

    // A forgotten passphrase: resetting the account asks for a new one, which then unlocks.
    m.syncResetAccount();
    ASSERT_TRUE(waitForPhase(*first, SyncPhase::locked)) << first->state().sync.syncStatus.error.value_or("");
    m.syncUnlock("another long and private passphrase");
    ASSERT_TRUE(waitForPhase(*first, SyncPhase::ready)) << first->state().sync.syncStatus.error.value_or("");
}

}  // namespace
}  // namespace zuno
