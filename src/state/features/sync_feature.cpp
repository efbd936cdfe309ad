/*
 * Connects the sync engine and device pairing to the app state. Commands are spawned as tasks
 * whose exceptions are swallowed, and their outcome arrives through the status subscription made
 * in start. Pairing runs beside this: an approval signs the engine in and then ends the pairing.
 */
#include "state/features/sync_feature.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "data/sync/device_pairing.h"
#include "data/sync/sync_engine.h"

namespace zuno {

namespace {

// Takes the task by value, so the coroutine frame owns it for as long as it is awaited.
Task<void> ignoringFailure(Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception&) {
        // The engine reports the failure through its status.
    }
}

}  // namespace

SyncFeature::SyncFeature(ModelCore& core, SyncEngine& engine, SyncServiceClient& client, Clock& clock,
                         std::function<void()> onSyncCompleted)
    : core_(core), engine_(engine), client_(client), clock_(clock), onSyncCompleted_(std::move(onSyncCompleted)) {}

// Both the subscription and the pairing hold callbacks into this object, so they are stopped
// before its members go.
SyncFeature::~SyncFeature() {
    if (unsubscribe_) unsubscribe_();
    if (pairing_) pairing_->stop();
}

void SyncFeature::start() { unsubscribe_ = engine_.subscribe([this] { onStatus(); }); }

void SyncFeature::onStatus() {
    const SyncStatus status = engine_.status();
    // Must be worked out before the set, which overwrites the previous time. A status that changes
    // only its phase keeps lastSyncAt and does not count as a completed sync.
    const bool completed = status.lastSyncAt != state().sync.syncStatus.lastSyncAt;
    core_.set([&](AppState& state) { state.sync.syncStatus = status; });
    if (completed && onSyncCompleted_) onSyncCompleted_();
}

void SyncFeature::spawnIgnoringFailure(Task<void> task, std::string what) {
    core_.spawn(ignoringFailure(std::move(task)), std::move(what));
}

void SyncFeature::syncNow() { spawnIgnoringFailure(engine_.syncNow(), "sync now"); }

void SyncFeature::syncSendCode(std::string email) {
    spawnIgnoringFailure(engine_.sendCode(std::move(email)), "send sign-in code");
}

void SyncFeature::syncVerifyCode(std::string code) {
    spawnIgnoringFailure(engine_.verifyCode(std::move(code)), "verify sign-in code");
}

void SyncFeature::syncUnlock(std::string passphrase) {
    spawnIgnoringFailure(engine_.unlock(std::move(passphrase)), "unlock sync");
}

void SyncFeature::syncCancelCode() { engine_.cancelCode(); }

void SyncFeature::syncSignOut() { spawnIgnoringFailure(engine_.signOut(), "sign out of sync"); }

void SyncFeature::syncResetAccount() { spawnIgnoringFailure(engine_.resetAccount(), "reset sync account"); }

void SyncFeature::startPairing() {
    if (pairing_) return;
    const auto generation = pairingRequests_.next();
    pairing_ = std::make_unique<DevicePairing>(
        client_, pairingDeviceName(), [this](PairingApproval approval) { return approvePairing(std::move(approval)); },
        [this, generation](const DevicePairingState& pairingState) {
            // Once stopPairing has superseded this generation, a late report can no longer bring
            // the pairing state back.
            if (!generation.current()) return;
            core_.set([&](AppState& state) { state.sync.pairingState = pairingState; });
        },
        clock_);
    core_.set([this](AppState& state) { state.sync.pairingState = pairing_->state(); });
    pairing_->start();
}

Task<void> SyncFeature::approvePairing(PairingApproval approval) {
    co_await engine_.signInWithPairing(approval.tokenType, approval.tokenHash, approval.keys);
    // The pairing begins again with its own notice when this fails.
    if (engine_.status().phase == SyncPhase::signedOut) throw std::runtime_error("Pairing sign-in failed");
    stopPairing();
}

void SyncFeature::stopPairing() {
    if (!pairing_) return;
    // Superseded before stop, so that nothing reported while stopping reaches the state.
    pairingRequests_.supersede();
    pairing_->stop();
    // approvePairing gets here from a callback of the pairing itself, so destroying it now would
    // pull the object from under its running code. The zero-delay timer frees it later, while
    // pairing_ is already empty and a new pairing can start.
    retiredPairing_ = std::move(pairing_);
    retirePairing_ = Timer::once(0, [this] { retiredPairing_.reset(); });
    core_.set([](AppState& state) { state.sync.pairingState.reset(); });
}

}  // namespace zuno
