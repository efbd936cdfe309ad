// AppModel: the playlist browser and the detail page (forwarded to their features).

#include "state/app_model.h"

#include "state/features/browse_feature.h"
#include "state/features/detail_feature.h"

namespace zuno {

// --- Browser (BrowseFeature) -----------------------------------------------------------------

void AppModel::selectLibrary(Library library) { browse_->selectLibrary(library); }
// An empty optional means no category and stays distinct from an id that is an empty string, so
// pass it on as it came and don't unwrap it here.
void AppModel::filterCategory(std::optional<std::string> categoryId) { browse_->filterCategory(std::move(categoryId)); }
// The text is taken by value and moved on, so a caller's string is copied at most once on its way
// to the feature.
void AppModel::search(std::string text) { browse_->search(std::move(text)); }
void AppModel::showFavorites() { browse_->showFavorites(); }
void AppModel::showHistory() { browse_->showHistory(); }
void AppModel::selectCategoryItem(const CatalogItem& item, int index) { browse_->selectCategoryItem(item, index); }
void AppModel::browseActivePlaylist() { browse_->browseActivePlaylist(); }
void AppModel::retryBrowse() { browse_->retryBrowse(); }
void AppModel::refreshGuide() { browse_->refreshGuide(); }







// --- Detail page (DetailFeature) --------------------------------------------------------------

void AppModel::selectEpisode(const CatalogItem& episode) { detail_->selectEpisode(episode); }

// The defaults stand in the header, so a bare refreshDetails() arrives here as nullopt and false.
// The feature receives both explicitly and has to resolve the missing item itself.
void AppModel::refreshDetails(std::optional<CatalogItem> item, bool force) { detail_->refreshDetails(std::move(item), force); }



}  // namespace zuno
