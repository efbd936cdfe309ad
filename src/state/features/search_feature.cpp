/*
 * Runs two independent searches over one typed query, catalog and people, and hands what the user
 * picks to browsing. setSearchQuery stores the text at once and starts a timer for each search;
 * when a timer fires, its coroutine reads the query from the state, awaits the repository and
 * checks that the answer is still wanted before storing it. Opening a result goes through
 * BrowseFeature first and then records search as the place it was opened from.
 */
#include "state/features/search_feature.h"

#include <exception>
#include <utility>

#include "base/text.h"
#include "data/catalog/search_repository.h"
#include "state/features/browse_feature.h"
#include "state/features/detail_feature.h"

namespace zuno {

namespace {

constexpr std::size_t peopleQueryMinimum = 3;

bool blank(std::string_view text) { return text::trim(text).empty(); }

// Counts UTF-16 units after trimming: " ab " has 2 and is too short, "abc" has 3 and passes. A
// character outside the basic plane counts as 2, so one of those plus a letter is enough.
bool longEnoughForPeople(std::string_view query) {
    return text::utf16Length(text::trim(query)) >= peopleQueryMinimum;
}

}  // namespace

SearchFeature::SearchFeature(ModelCore& core, SearchRepository& search, Clock& clock, BrowseFeature& browse,
                             DetailFeature& detail)
    : core_(core), search_(search), clock_(clock), browse_(browse), detail_(detail) {}

bool SearchFeature::peopleSearchEnabled() const { return state().settings.peopleSearchEnabled; }

bool SearchFeature::peopleSearchApplies() const {
    return peopleSearchEnabled() && longEnoughForPeople(state().search.query);
}

void SearchFeature::retryPeopleSearch() {
    if (!peopleSearchApplies()) return;
    // The retry replaces a search still waiting for its pause, which would otherwise ask the same
    // thing again.
    peopleTimer_.cancel();
    core_.spawn(peopleSearch(), "search people");
}

void SearchFeature::showSearch() {
    if (!state().playlists.activePlaylistId) return;
    detail_.clearPeopleFrames();
    core_.set([](AppState& state) {
        // Query and results belong to one playlist, so another active playlist starts with an
        // empty view; returning to the same one keeps the text.
        if (state.search.playlistId != state.playlists.activePlaylistId) {
            state.search = SearchView{};
            state.search.playlistId = state.playlists.activePlaylistId;
        }
        state.navigation.notice.reset();
        state.navigation.route = AppRoute::search;
    });
    // A kept query is searched again at once, without the typing delay, against the catalog as it
    // now stands.
    if (!blank(state().search.query)) core_.spawn(catalogSearch(), "search the catalog");
}

void SearchFeature::setSearchQuery(std::string query) {
    if (query == state().search.query) return;
    // Tests the new text directly, since peopleSearchApplies would look at the old query still in
    // the state.
    const bool wantPeople = longEnoughForPeople(query) && peopleSearchEnabled();
    core_.set([&](AppState& state) {
        auto& view = state.search;
        if (!view.playlistId) view.playlistId = state.playlists.activePlaylistId;
        view.query = query;
        if (blank(query)) view.results.reset();
        if (!wantPeople) view.people = std::vector<PersonResult>{};
        // Busy from the keystroke on, through the 400 ms pause and the request. Going from "abc"
        // to "ab" turns it off and empties the people list; going from "abc" to "abcd" keeps the
        // old list meanwhile.
        view.peopleBusy = wantPeople;
        view.peopleError = false;
    });
    searchTimer_.start(clock_, searchDelayMs, [this] { core_.spawn(catalogSearch(), "search the catalog"); });
    peopleTimer_.cancel();
    if (wantPeople) {
        peopleTimer_.start(clock_, peopleSearchDelayMs, [this] { core_.spawn(peopleSearch(), "search people"); });
    } else {
        peopleRequests_.supersede();  // a people search still running is no longer wanted
    }
}

Task<void> SearchFeature::catalogSearch() {
    // Copies, because the state may change while the search is awaited.
    const auto playlistId = state().search.playlistId;
    const std::string query = state().search.query;
    if (!playlistId) co_return;
    const auto ticket = searchRequests_.next();
    const auto stillAsked = [&] {
        // The ticket rejects an answer overtaken by a newer search. The query check covers the
        // pause before that search starts: after "mat" becomes "matr", the ticket for "mat" stays
        // current for 120 ms, but the text no longer matches.
        return ticket.current() && state().search.playlistId == playlistId && state().search.query == query;
    };
    std::optional<SearchResults> results;
    try {
        results = co_await search_.search(*playlistId, query);
    } catch (const std::exception&) {
        // A failure becomes an empty result for this query, which differs from having no result
        // yet.
        results = SearchResults{};
        results->query = query;
    }
    if (stillAsked()) core_.set([&](AppState& state) { state.search.results = std::move(results); });
}

Task<void> SearchFeature::peopleSearch() {
    const std::string query = state().search.query;
    if (!longEnoughForPeople(query)) co_return;
    core_.set([](AppState& state) {
        state.search.peopleBusy = true;
        state.search.peopleError = false;
    });
    const auto ticket = peopleRequests_.next();
    std::vector<PersonResult> people;
    bool failed = false;
    try {
        people = co_await search_.people(query, state().settings.language);
    } catch (const std::exception&) {
        failed = true;
    }
    // Leaves the busy flag alone: whatever made this answer stale has already set it for the new
    // situation.
    if (!ticket.current() || state().search.query != query) co_return;
    core_.set([&](AppState& state) {
        // After a failure this list is empty, so old people do not remain beside the error.
        state.search.people = std::move(people);
        state.search.peopleBusy = false;
        state.search.peopleError = failed;
    });
}

void SearchFeature::openSearchItem(const CatalogItem& item) {
    const Library library = libraryOf(item.kind);
    std::vector<std::string> lineup;
    // A live channel takes the found channels along, in result order; other kinds pass an empty
    // lineup.
    if (item.kind == ContentKind::LIVE && state().search.results) {
        for (const auto& channel : state().search.results->channels) lineup.push_back(channel.id.str());
    }
    core_.set([&](AppState& state) {
        BrowseFeature::setBrowsingContext(state, item, library);
        state.browse.focusIndex = 0;
    });
    browse_.openItem(item, 0, std::move(lineup));
    // Set after openItem, so that these values stand over any it put there.
    core_.set([](AppState& state) {
        state.navigation.detailOrigin = AppRoute::search;
        state.detail.seriesContextId.reset();
    });
}

void SearchFeature::openSearchCategory(const Category& category) {
    // Opens the playlist first; the library and category of the result are then laid over the
    // state it leaves.
    browse_.openPlaylist(category.playlistId);
    core_.set([&](AppState& state) {
        state.browse.library = category.library;
        state.browse.categoryId = category.id;
        state.navigation.browseOrigin = AppRoute::search;
    });
}

}  // namespace zuno
