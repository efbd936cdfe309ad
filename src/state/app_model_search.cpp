// AppModel: the search screen, with its catalog and people searches that wait for a pause in
// the typing.

#include "state/app_model.h"

#include "base/text.h"
#include "data/catalog/search_repository.h"
#include "state/services.h"

namespace zuno {

namespace {

constexpr std::size_t peopleQueryMinimum = 3;

bool blank(std::string_view text) { return text::trim(text).empty(); }

}  // namespace

bool AppModel::peopleSearchEnabled() const { return services_.search().peopleSearchAvailable(); }

void AppModel::showSearch() {
    // Search works inside one playlist, so without an active one the current screen stays as it
    // is.
    if (!state_.activePlaylistId) return;
    clearPeopleFrames();
    set([](AppState& state) {
        // Coming back to the same playlist keeps the query and what was found. Another playlist
        // starts from an empty view, so titles of two playlists do not mix.
        if (state.search.playlistId != state.activePlaylistId) {
            state.search = SearchView{};
            state.search.playlistId = state.activePlaylistId;
        }
        state.notice.reset();
        state.route = AppRoute::search;
    });
    // A kept query is searched again at once, without the typing delay, and the earlier results
    // stay in place until the new ones arrive.
    if (!blank(state_.search.query)) spawn(catalogSearch(), "search the catalog");
}

void AppModel::setSearchQuery(std::string query) {
    // Unchanged text returns before the timers, so it does not restart a wait that is already
    // running.
    if (query == state_.search.query) return;
    // Length is counted in UTF-16 units after trimming: " ab " counts as 2 and asks for no people,
    // "abc" counts as 3 and does.
    const bool wantPeople = text::utf16Length(text::trim(query)) >= peopleQueryMinimum && peopleSearchEnabled();
    set([&](AppState& state) {
        auto& view = state.search;
        if (!view.playlistId) view.playlistId = state.activePlaylistId;
        view.query = query;
        if (blank(query)) view.results.reset();
        // While people are still wanted, those found for the previous text stay until the reply
        // replaces them.
        if (!wantPeople) view.people = std::vector<PersonResult>{};
        // Busy is set before the timer starts, so it also covers the pause in typing.
        view.peopleBusy = wantPeople;
        view.peopleError = false;
    });
    searchTimer_.start(clock_, searchDelayMs, [this] { spawn(catalogSearch(), "search the catalog"); });
    peopleTimer_.cancel();
    if (wantPeople) {
        peopleTimer_.start(clock_, peopleSearchDelayMs, [this] { spawn(peopleSearch(), "search people"); });
    } else {
        latest("searchPeople");  // a people search still running is no longer wanted
    }
}

Task<void> AppModel::catalogSearch() {
    // Playlist and query are copied because the state can change while the search is suspended;
    // stillAsked compares these copies with the state afterwards.
    const auto playlistId = state_.search.playlistId;
    const std::string query = state_.search.query;
    if (!playlistId) co_return;
    const auto isLatest = latest("search");
    const auto stillAsked = [&] {
        return isLatest() && state_.search.playlistId == playlistId && state_.search.query == query;
    };
    std::optional<SearchResults> results;
    try {
        results = co_await services_.search().search(*playlistId, query);
    } catch (const std::exception&) {
        // A failure becomes an empty result that carries its query, so the search ends instead of
        // staying without results.
        results = SearchResults{};
        results->query = query;
    }
    if (stillAsked()) set([&](AppState& state) { state.search.results = std::move(results); });
}

Task<void> AppModel::peopleSearch() {
    const std::string query = state_.search.query;
    // showSearch can have replaced the view with an empty one since the timer was started, so the
    // length is checked again.
    if (text::utf16Length(text::trim(query)) < peopleQueryMinimum) co_return;
    set([](AppState& state) {
        state.search.peopleBusy = true;
        state.search.peopleError = false;
    });
    const auto isLatest = latest("searchPeople");
    std::vector<PersonResult> people;
    bool failed = false;
    try {
        people = co_await services_.search().people(query, state_.language);
    } catch (const std::exception&) {
        failed = true;
    }
    // An outdated reply leaves the busy flag alone, since the flag now belongs to the newer text.
    if (!isLatest() || state_.search.query != query) co_return;
    set([&](AppState& state) {
        state.search.people = std::move(people);
        state.search.peopleBusy = false;
        // A failure also leaves the list empty; this flag tells it apart from a search without
        // matches.
        state.search.peopleError = failed;
    });
}

void AppModel::openSearchItem(const CatalogItem& item) {
    Library library = Library::MOVIES;
    if (item.kind == ContentKind::LIVE) library = Library::LIVE;
    if (item.kind == ContentKind::SERIES) library = Library::SERIES;
    std::vector<std::string> lineup;
    // A live channel can be switched among the channels found, in result order; for other kinds
    // the lineup stays empty.
    if (item.kind == ContentKind::LIVE && state_.search.results) {
        for (const auto& channel : state_.search.results->channels) lineup.push_back(channel.id.str());
    }
    set([&](AppState& state) {
        setBrowsingContext(state, item, library);
        state.focusIndex = 0;
    });
    openItem(item, 0, std::move(lineup));
    set([](AppState& state) {
        // Written after openItem so that these values stand over what it may have set.
        state.detailOrigin = AppRoute::search;
        state.seriesContextId.reset();
    });
}

void AppModel::openSearchCategory(const Category& category) {
    openPlaylist(category.playlistId);
    set([&](AppState& state) {
        state.library = category.library;
        state.categoryId = category.id;
        state.browseOrigin = AppRoute::search;
    });
}

}  // namespace zuno
