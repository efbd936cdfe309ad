// AppModel: the sync screen's actions (forwarded to SyncFeature).

#include "state/app_model.h"

#include "state/features/sync_feature.h"

namespace zuno {

// These only pass their argument on to the sync feature, so any rule about order or bad input is
// kept there, not here. The strings arrive by value and are moved on, since nothing here reads
// them again.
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
