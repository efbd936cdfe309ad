// AppModel: metadata, people rows, related titles and the people frames of the detail page.

#include "state/app_model.h"

namespace zuno {

bool AppModel::detailMetadataFor(const std::string&) const { return false; }
void AppModel::resetDetailRecords(AppState&, const std::string&) const {}
void AppModel::startMetadata(const CatalogItem&, bool, unsigned long long, std::shared_ptr<Event>) {}
void AppModel::clearPeopleFrames() {}
bool AppModel::backThroughPeopleFrames() { return false; }

}  // namespace zuno
