// AppModel: the programme guide, the refresh scheduler and the sync engine's foreground signal.

#include "state/app_model.h"

#include "data/sync/sync_engine.h"
#include "state/services.h"

namespace zuno {

void AppModel::loadGuideProgrammes() {}
void AppModel::loadGuideStatus() {}
void AppModel::refreshGuideIfStale(const std::string&) {}
void AppModel::refreshGuide() {}
void AppModel::startGuideRefresh(const std::string&, bool) {}
Task<void> AppModel::syncGuide(std::string, bool) { co_return; }
Task<void> AppModel::refreshStaleGuides() { co_return; }
void AppModel::forgetScheduled(const std::string&) {}
void AppModel::notifyForeground() { services_.syncEngine().onForeground(); }

}  // namespace zuno
