#pragma once

// SearchFeature: the search screen. It searches the active playlist's catalog and, when the
// metadata server is configured and the query is long enough, people, each after its own pause
// in the typing; an answer is applied only while its query is still the one typed. Main loop only.

#include <string>

#include "base/clock.h"
#include "base/task.h"
#include "state/latest_request.h"
#include "state/model_core.h"
#include "state/model_timer.h"

namespace zuno {

class BrowseFeature;
class DetailFeature;
class SearchRepository;

class SearchFeature {
public:
    static constexpr long long searchDelayMs = 120;
    static constexpr long long peopleSearchDelayMs = 400;

    SearchFeature(ModelCore& core, SearchRepository& search, Clock& clock, BrowseFeature& browse, DetailFeature& detail);
    SearchFeature(const SearchFeature&) = delete;
    SearchFeature& operator=(const SearchFeature&) = delete;

    void showSearch();
    void setSearchQuery(std::string query);
    void openSearchItem(const CatalogItem& item);
    void openSearchCategory(const Category& category);
    bool peopleSearchEnabled() const;
    // People search is enabled and the trimmed query is longer than two characters (UTF-16 units).
    bool peopleSearchApplies() const;
    void retryPeopleSearch();

    // A search waits for the end of a pause in the typing.
    bool timersPending() const noexcept { return searchTimer_.pending() || peopleTimer_.pending(); }

private:
    Task<void> catalogSearch();
    Task<void> peopleSearch();

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    SearchRepository& search_;
    Clock& clock_;
    BrowseFeature& browse_;
    DetailFeature& detail_;
    LatestRequest searchRequests_;
    LatestRequest peopleRequests_;
    // Declared last: their waits call the members above.
    ModelTimer searchTimer_;
    ModelTimer peopleTimer_;
};

}  // namespace zuno
