// AppModel: the person pages (forwarded to DetailFeature).

#include "state/app_model.h"

#include "state/features/detail_feature.h"

namespace zuno {

// Hands the person-page actions to the one feature behind detail_. Opening a person from a title's
// credits and from a search result are separate calls, but both end in that same object.
void AppModel::openPerson(const MediaCredit& credit) { detail_->openPerson(credit); }
void AppModel::openSearchPerson(const PersonResult& result) { detail_->openSearchPerson(result); }
void AppModel::loadPerson() { detail_->loadPerson(); }
void AppModel::selectLinkedTitle(const CatalogItem& title) { detail_->selectLinkedTitle(title); }
void AppModel::selectPersonTitle(const FilmographyTitle& entry) { detail_->selectPersonTitle(entry); }

}  // namespace zuno
