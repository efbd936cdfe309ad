#pragma once

// SyncFeature: the sync screen's actions and its slice. It mirrors the sync engine's status in
// sync.syncStatus, passes the screen's actions through to the engine (each returns at once; the
// engine reports through its status), and runs the device pairing that the sync screen's
// pairing view shows (sync.pairingState). Main loop only.

#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/event_loop.h"
#include "base/task.h"
#include "state/latest_request.h"
#include "state/model_core.h"

namespace zuno {

class DevicePairing;
class SyncEngine;
class SyncServiceClient;
struct PairingApproval;

class SyncFeature {
public:
    // `onSyncCompleted` runs after a status change that ends a sync (a new lastSyncAt), once the
    // status is in the state: a sync may have brought settings from another device.
    SyncFeature(ModelCore& core, SyncEngine& engine, SyncServiceClient& client, Clock& clock,
                std::function<void()> onSyncCompleted);
    ~SyncFeature();
    SyncFeature(const SyncFeature&) = delete;
    SyncFeature& operator=(const SyncFeature&) = delete;

    // Follows the engine's status until the feature goes.
    void start();

    void syncNow();
    void syncSendCode(std::string email);
    void syncVerifyCode(std::string code);
    void syncUnlock(std::string passphrase);
    void syncCancelCode();
    void syncSignOut();
    void syncResetAccount();
    // Ignored while a pairing runs.
    void startPairing();
    void stopPairing();

private:
    void onStatus();
    Task<void> approvePairing(PairingApproval approval);
    void spawnIgnoringFailure(Task<void> task, std::string what);

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    SyncEngine& engine_;
    SyncServiceClient& client_;
    Clock& clock_;
    std::function<void()> onSyncCompleted_;
    std::function<void()> unsubscribe_;
    std::unique_ptr<DevicePairing> pairing_;
    // A stopped pairing waits here for the next loop turn: it may be stopped from inside its own
    // callback, while its task is still running.
    std::unique_ptr<DevicePairing> retiredPairing_;
    Timer retirePairing_;
    LatestRequest pairingRequests_;
};

}  // namespace zuno
