// AppModel: the search screen, with its catalog and people searches that wait for a pause in
// the typing.

#include "state/app_model.h"

#include "base/text.h"
#include "data/catalog/search_repository.h"
#include "state/features/detail_feature.h"
#include "state/features/browse_feature.h"
#include "state/services.h"

namespace zuno {

namespace {

constexpr std::size_t peopleQueryMinimum = 3;

bool blank(std::string_view text) { return text::trim(text).empty(); }

bool longEnoughForPeople(std::string_view query) {
    return text::utf16Length(text::trim(query)) >= peopleQueryMinimum;
}

}  // namespace

bool AppModel::peopleSearchEnabled() const { return state().settings.peopleSearchEnabled; }

bool AppModel::peopleSearchApplies() const {
    return peopleSearchEnabled() && longEnoughForPeople(state().search.query);
}

void AppModel::retryPeopleSearch() {
    if (!peopleSearchApplies()) return;
    peopleTimer_.cancel();
    spawn(peopleSearch(), "search people");
}

void AppModel::showSearch() {
    if (!state().playlists.activePlaylistId) return;
    detail_->clearPeopleFrames();
    set([](AppState& state) {
        if (state.search.playlistId != state.playlists.activePlaylistId) {
            state.search = SearchView{};
            state.search.playlistId = state.playlists.activePlaylistId;
        }
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::search;
    });
    if (!blank(state().search.query)) spawn(catalogSearch(), "search the catalog");
}

void AppModel::setSearchQuery(std::string query) {
    if (query == state().search.query) return;
    const bool wantPeople = longEnoughForPeople(query) && peopleSearchEnabled();
    set([&](AppState& state) {
        auto& view = state.search;
        if (!view.playlistId) view.playlistId = state.playlists.activePlaylistId;
        view.query = query;
        if (blank(query)) view.results.reset();
        if (!wantPeople) view.people = std::vector<PersonResult>{};
        view.peopleBusy = wantPeople;
        view.peopleError = false;
    });
    searchTimer_.start(clock_, searchDelayMs, [this] { spawn(catalogSearch(), "search the catalog"); });
    peopleTimer_.cancel();
    if (wantPeople) {
        peopleTimer_.start(clock_, peopleSearchDelayMs, [this] { spawn(peopleSearch(), "search people"); });
    } else {
        requests_.searchPeople.supersede();  // a people search still running is no longer wanted
    }
}

Task<void> AppModel::catalogSearch() {
    const auto playlistId = state().search.playlistId;
    const std::string query = state().search.query;
    if (!playlistId) co_return;
    const auto ticket = requests_.search.next();
    const auto stillAsked = [&] {
        return ticket.current() && state().search.playlistId == playlistId && state().search.query == query;
    };
    std::optional<SearchResults> results;
    try {
        results = co_await services_.search().search(*playlistId, query);
    } catch (const std::exception&) {
        results = SearchResults{};
        results->query = query;
    }
    if (stillAsked()) set([&](AppState& state) { state.search.results = std::move(results); });
}

Task<void> AppModel::peopleSearch() {
    const std::string query = state().search.query;
    if (!longEnoughForPeople(query)) co_return;
    set([](AppState& state) {
        state.search.peopleBusy = true;
        state.search.peopleError = false;
    });
    const auto ticket = requests_.searchPeople.next();
    std::vector<PersonResult> people;
    bool failed = false;
    try {
        people = co_await services_.search().people(query, state().settings.language);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!ticket.current() || state().search.query != query) co_return;
    set([&](AppState& state) {
        state.search.people = std::move(people);
        state.search.peopleBusy = false;
        state.search.peopleError = failed;
    });
}

void AppModel::openSearchItem(const CatalogItem& item) {
    const Library library = libraryOf(item.kind);
    std::vector<std::string> lineup;
    if (item.kind == ContentKind::LIVE && state().search.results) {
        for (const auto& channel : state().search.results->channels) lineup.push_back(channel.id.str());
    }
    set([&](AppState& state) {
        BrowseFeature::setBrowsingContext(state, item, library);
        state.browse.focusIndex = 0;
    });
    browse_->openItem(item, 0, std::move(lineup));
    set([](AppState& state) {
        state.navigation.detailOrigin = AppRoute::search;
        state.detail.seriesContextId.reset();
    });
}

void AppModel::openSearchCategory(const Category& category) {
    browse_->openPlaylist(category.playlistId);
    set([&](AppState& state) {
        state.browse.library = category.library;
        state.browse.categoryId = category.id;
        state.navigation.browseOrigin = AppRoute::search;
    });
}

}  // namespace zuno
