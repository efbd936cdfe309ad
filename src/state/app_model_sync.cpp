// AppModel: the sync engine's status and the sync screen's actions, device pairing included.

#include "state/app_model.h"

#include <stdexcept>

#include "data/catalog/sort_preferences_store.h"
#include "data/storage/playback_preferences_store.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_engine.h"
#include "state/services.h"

namespace zuno {

void AppModel::onSyncStatus() {
    const SyncStatus status = services_.syncEngine().status();
    const bool completed = status.lastSyncAt != state().sync.syncStatus.lastSyncAt;
    set([&](AppState& state) { state.sync.syncStatus = status; });
    if (!completed || !state().profiles.activeProfileId) return;
    // A sync may have brought the profile's settings from another device (the set changes only
    // what really differs). Playback preferences wait while a title plays, so the player's
    // settings do not change under the viewer.
    const std::string profile = *state().profiles.activeProfileId;
    const bool playing = state().navigation.route == AppRoute::player;
    set([&](AppState& state) {
        if (!playing) state.settings.preferences = services_.playbackPreferences().read(profile);
        state.settings.sorts = services_.sortPreferences().read(profile);
        readProfileLanguage(state);
        readDeviceSettings(state);
    });
}

void AppModel::syncNow() { spawn(ignoreFailure(services_.syncEngine().syncNow()), "sync now"); }

void AppModel::syncSendCode(std::string email) {
    spawn(ignoreFailure(services_.syncEngine().sendCode(std::move(email))), "send sign-in code");
}

void AppModel::syncVerifyCode(std::string code) {
    spawn(ignoreFailure(services_.syncEngine().verifyCode(std::move(code))), "verify sign-in code");
}

void AppModel::syncUnlock(std::string passphrase) {
    spawn(ignoreFailure(services_.syncEngine().unlock(std::move(passphrase))), "unlock sync");
}

void AppModel::syncCancelCode() { services_.syncEngine().cancelCode(); }

void AppModel::syncSignOut() { spawn(ignoreFailure(services_.syncEngine().signOut()), "sign out of sync"); }

void AppModel::syncResetAccount() {
    spawn(ignoreFailure(services_.syncEngine().resetAccount()), "reset sync account");
}

void AppModel::startPairing() {
    if (pairing_) return;
    const auto generation = pairingRequests_.next();
    pairing_ = std::make_unique<DevicePairing>(
        services_.syncClient(), pairingDeviceName(),
        [this](PairingApproval approval) { return approvePairing(std::move(approval)); },
        [this, generation](const DevicePairingState& pairingState) {
            if (!generation.current()) return;
            set([&](AppState& state) { state.sync.pairingState = pairingState; });
        },
        clock_);
    set([this](AppState& state) { state.sync.pairingState = pairing_->state(); });
    pairing_->start();
}

Task<void> AppModel::approvePairing(PairingApproval approval) {
    auto& engine = services_.syncEngine();
    co_await engine.signInWithPairing(approval.tokenType, approval.tokenHash, approval.keys);
    // The pairing begins again with its own notice when this fails.
    if (engine.status().phase == SyncPhase::signedOut) throw std::runtime_error("Pairing sign-in failed");
    stopPairing();
}

void AppModel::stopPairing() {
    if (!pairing_) return;
    pairingRequests_.supersede();
    pairing_->stop();
    retiredPairing_ = std::move(pairing_);
    retirePairing_ = Timer::once(0, [this] { retiredPairing_.reset(); });
    set([](AppState& state) { state.sync.pairingState.reset(); });
}

}  // namespace zuno
