// AppModel: what a completed sync brings, and the sync screen's actions (forwarded to SyncFeature).

#include "state/app_model.h"

#include "data/catalog/sort_preferences_store.h"
#include "data/storage/playback_preferences_store.h"
#include "state/features/sync_feature.h"
#include "state/services.h"

namespace zuno {

void AppModel::takeSyncedSettings() {
    if (!state().profiles.activeProfileId) return;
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

void AppModel::syncNow() { sync_->syncNow(); }
void AppModel::syncSendCode(std::string email) { sync_->syncSendCode(std::move(email)); }
void AppModel::syncVerifyCode(std::string code) { sync_->syncVerifyCode(std::move(code)); }
void AppModel::syncUnlock(std::string passphrase) { sync_->syncUnlock(std::move(passphrase)); }
void AppModel::syncCancelCode() { sync_->syncCancelCode(); }
void AppModel::syncSignOut() { sync_->syncSignOut(); }
void AppModel::syncResetAccount() { sync_->syncResetAccount(); }
void AppModel::startPairing() { sync_->startPairing(); }
void AppModel::stopPairing() { sync_->stopPairing(); }

}  // namespace zuno
