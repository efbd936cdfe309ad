// AppModel: the search screen (forwarded to SearchFeature).

#include "state/app_model.h"

#include "state/features/search_feature.h"

namespace zuno {

// Passes the search screen's actions and its people-search checks to SearchFeature. Opening a
// found person is the exception: openSearchPerson goes to the detail feature, which runs the
// person pages.
void AppModel::showSearch() { search_->showSearch(); }
void AppModel::setSearchQuery(std::string query) { search_->setSearchQuery(std::move(query)); }
void AppModel::openSearchItem(const CatalogItem& item) { search_->openSearchItem(item); }
void AppModel::openSearchCategory(const Category& category) { search_->openSearchCategory(category); }
// This asks only about the configuration; peopleSearchApplies also takes the current query into
// account.
bool AppModel::peopleSearchEnabled() const { return search_->peopleSearchEnabled(); }
bool AppModel::peopleSearchApplies() const { return search_->peopleSearchApplies(); }
void AppModel::retryPeopleSearch() { search_->retryPeopleSearch(); }

}  // namespace zuno
