// AppModel: navigation, back and the leave check (forwarded to NavigationFeature).

#include "state/app_model.h"

#include "state/features/navigation_feature.h"

namespace zuno {

// Passes route changes, leave guards and focus memory to one NavigationFeature, so the leave check
// and the moves it holds back share one owner. The go and show calls go straight through without
// asking about unsaved input; leave is the entry that asks, and confirmLeave or cancelLeave
// settles what it kept.
void AppModel::back() { navigation_->back(); }
void AppModel::goHome() { navigation_->goHome(); }
void AppModel::goProfiles() { navigation_->goProfiles(); }
void AppModel::showHome() { navigation_->showHome(); }
void AppModel::showPlaylists() { navigation_->showPlaylists(); }
void AppModel::showProfiles() { navigation_->showProfiles(); }
void AppModel::showSettings() { navigation_->showSettings(); }
void AppModel::showSync() { navigation_->showSync(); }
void AppModel::showAbout() { navigation_->showAbout(); }
void AppModel::showDownloads() { navigation_->showDownloads(); }
void AppModel::selectDownloadTab(DownloadTab tab) { navigation_->selectDownloadTab(tab); }
void AppModel::openOfflineSeries(std::string key) { navigation_->openOfflineSeries(std::move(key)); }
void AppModel::dismissError() { navigation_->dismissError(); }

// The returned id is the caller's only handle to its guard: keep it, pass it to setLeaveGuardDirty
// as the input changes, and give it back to unregisterLeaveGuard when the screen goes.
unsigned long long AppModel::registerLeaveGuard() { return navigation_->registerLeaveGuard(); }
void AppModel::setLeaveGuardDirty(unsigned long long guard, bool dirty) { navigation_->setLeaveGuardDirty(guard, dirty); }
void AppModel::unregisterLeaveGuard(unsigned long long guard) { navigation_->unregisterLeaveGuard(guard); }
bool AppModel::hasUnsavedInput() const { return navigation_->hasUnsavedInput(); }
void AppModel::leave(LeaveMove move) { navigation_->leave(move); }
// The function may run only later, from confirmLeave, so whatever it captures must still be alive
// then.
void AppModel::leave(std::function<void()> move) { navigation_->leave(std::move(move)); }
void AppModel::confirmLeave() { navigation_->confirmLeave(); }
void AppModel::cancelLeave() { navigation_->cancelLeave(); }
void AppModel::setReturnFocus(std::string screenKey, std::optional<std::string> controlKey) {
    navigation_->setReturnFocus(std::move(screenKey), std::move(controlKey));
}

}  // namespace zuno
