// AppModel: the programme guide, the refresh scheduler and the sync engine's foreground signal.
// These services join the container in later steps; until then there is nothing to call.

#include "state/app_model.h"

namespace zuno {

void AppModel::loadGuideProgrammes() {}
void AppModel::loadGuideStatus() {}
void AppModel::refreshGuideIfStale(const std::string&) {}
void AppModel::refreshGuide() {}
void AppModel::startGuideRefresh(const std::string&, bool) {}
Task<void> AppModel::syncGuide(std::string, bool) { co_return; }
Task<void> AppModel::refreshStaleGuides() { co_return; }
void AppModel::forgetScheduled(const std::string&) {}
void AppModel::notifyForeground() {}

}  // namespace zuno
