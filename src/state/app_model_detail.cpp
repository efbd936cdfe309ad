// AppModel: metadata, people rows, related titles and the people frames of the detail page.

#include "state/app_model.h"

#include <algorithm>

#include "data/catalog/filmography_repository.h"
#include "data/catalog/metadata_repository.h"
#include "data/catalog/metadata_settings_store.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "state/services.h"

namespace zuno {

namespace {

// Fills the detail page with metadata, related titles and rows of other titles by its lead and
// director, and runs the person pages reached from there or from search. metadataTask supplies the
// metadata that the related and people loaders build on, and detailGeneration_ and
// personGeneration_ keep late results off a page that has moved on. frames_ is the stack of the
// way back: each frame stores the detail page or search that was left, and backThroughPeopleFrames
// unwinds it from the top. Rows are also cached by title, so a return to a detail page can show
// them without a new request.
constexpr std::size_t peopleRowTitles = 12;

// Returns the metadata only if it belongs to itemId, so a frame cannot save another title's record
// while the page's own is still loading.
std::optional<DetailMetadata> metadataOf(const AppState& state, const std::optional<std::string>& itemId) {
    if (itemId && state.metadata && state.metadata->itemId == *itemId) return state.metadata;
    return std::nullopt;
}

}  // namespace

bool AppModel::detailMetadataFor(const std::string& itemId) const {
    return state_.metadata && state_.metadata->itemId == itemId;
}

// People rows found in the cache appear at once, while metadata and related titles start empty and
// wait for their tasks.
void AppModel::resetDetailRecords(AppState& state, const std::string& itemId) const {
    state.metadata.reset();
    state.metadataLoading = false;
    state.metadataError.reset();
    state.related.reset();
    if (const auto* rows = peopleCache_.find(itemId)) {
        state.people = DetailPeople{itemId, *rows};
    } else {
        state.people.reset();
    }
}

bool AppModel::metadataEnabled() const { return services_.metadataSettings().enabled(); }

// With metadata turned off no task starts, so metadataLoading stays false and nothing waits for
// the provider's event.
void AppModel::startMetadata(const CatalogItem& item, bool force, unsigned long long generation,
                             std::shared_ptr<Event> providerDone) {
    if (!metadataEnabled()) return;
    set([](AppState& state) { state.metadataLoading = true; });
    spawn(metadataTask(item, force, generation, std::move(providerDone)), "load metadata");
}

// Looks up the metadata at once to fill the page early, then waits for the provider's details and
// repeats the lookup if they changed the id.
Task<void> AppModel::metadataTask(CatalogItem item, bool force, unsigned long long generation,
                                  std::shared_ptr<Event> providerDone) {
    const auto current = [this, generation] { return generation == detailGeneration_; };
    auto& metadata = services_.metadata();
    // Copied once, so both lookups use the same language even if the setting changes while the
    // task waits.
    const std::string language = state_.language;
    try {
        const auto firstId = metadata.providerTmdbId(item);
        std::optional<MediaMetadata> found = co_await metadata.lookup(item, force, language);
        if (found && current()) {
            set([&](AppState& state) {
                state.metadata = DetailMetadata{item.id.str(), *found};
                state.metadataLoading = false;
            });
        }
        co_await providerDone->wait();
        // The provider's details may have named the title's metadata id only now.
        const auto secondId = metadata.providerTmdbId(item);
        // A second lookup is needed only if the id changed and the first result does not already
        // match it. Say firstId is empty and the first lookup found 500: a secondId of 500 needs
        // nothing more, while 501 leads to a forced lookup.
        if (secondId != firstId && (!found || secondId != std::optional<long long>(found->tmdbId))) {
            if (current()) set([](AppState& state) { state.metadataLoading = true; });
            found = co_await metadata.lookup(item, true, language);
            // The record shown so far came from the lookup before the id changed, so it is removed
            // when the new lookup finds nothing.
            if (!found && current()) set([](AppState& state) { state.metadata.reset(); });
        }
        if (found && current()) set([&](AppState& state) { state.metadata = DetailMetadata{item.id.str(), *found}; });
        if (found) {
            // Both loaders start only after the id is settled, since they work from its cast, crew
            // and tmdbId. They run on their own, so the loading mark below does not wait for them.
            spawn(loadDetailRelated(item, *found, generation), "load related titles");
            spawn(loadDetailPeople(item, *found), "load people rows");
        }
    } catch (const ProviderException& error) {
        // An error does not remove metadata that the first lookup has already put on the page.
        if (current()) set([&](AppState& state) { state.metadataError = error.message(); });
    } catch (const std::exception&) {
        if (current()) set([](AppState& state) { state.metadataError = std::string(errorText::tmdbUnavailable); });
    }
    if (current()) set([](AppState& state) { state.metadataLoading = false; });
}

// Builds at most two rows, one for the first cast member and one for the director, or the creator
// of a series. It takes no generation: the cache is filled even after the user has left, and only
// the write to the page checks what is open.
Task<void> AppModel::loadDetailPeople(CatalogItem item, MediaMetadata metadata) {
    struct Candidate {
        MediaCredit credit;
        bool isDirector;
    };
    std::vector<Candidate> candidates;
    if (!metadata.cast.empty()) candidates.push_back({metadata.cast.front(), false});
    const std::string_view wanted = item.kind == ContentKind::SERIES ? "Creator" : "Director";
    for (const auto& member : metadata.crew) {
        if (member.role != wanted) continue;
        // If the lead also directs, one row is enough. The break applies in that case too, so only
        // the first crew member with the wanted role is considered.
        if (metadata.cast.empty() || member.id != metadata.cast.front().id) candidates.push_back({member, true});
        break;
    }
    if (candidates.empty()) co_return;

    auto& filmography = services_.metadata().filmography();
    const std::string playlistId = item.playlistId.str();
    filmography.warm(playlistId);
    const std::string language = state_.language;
    std::vector<DetailPeopleRow> rows;
    for (const auto& candidate : candidates) {
        try {
            const auto credits = co_await filmography.filmography(candidate.credit.id, language);
            if (!credits) continue;
            auto titles = co_await filmography.titles(playlistId, *credits);
            // Removes the title of this page, which would otherwise turn up in its own row. The id
            // catches the same item, and tmdbId with kind catches another entry for the same work;
            // kind is compared too because a movie and a series can share a number.
            std::erase_if(titles, [&](const FilmographyTitle& title) {
                return title.item.id == item.id ||
                       (title.credit.tmdbId == metadata.tmdbId && title.credit.kind == metadata.kind);
            });
            // A person with no other title in the playlist gets no row. Longer lists are cut after
            // this filter, so 30 remaining titles become 12.
            if (titles.empty()) continue;
            if (titles.size() > peopleRowTitles) titles.resize(peopleRowTitles);
            rows.push_back(DetailPeopleRow{candidate.credit, candidate.isDirector, std::move(titles)});
            // Stored after each person with the rows so far, so the first row can appear before
            // the second person has been looked up.
            peopleCache_.put(item.id.str(), rows);
            if (state_.route == AppRoute::detail && state_.selectedId == item.id) {
                set([&](AppState& state) { state.people = DetailPeople{item.id.str(), rows}; });
            }
        } catch (const std::exception&) {
            // One person's failure leaves the other's row.
        }
    }
}

Task<void> AppModel::loadDetailRelated(CatalogItem item, MediaMetadata metadata, unsigned long long generation) {
    // Related titles need verified metadata and an item from the active playlist; otherwise the
    // section stays empty.
    if (!metadata.verified || !state_.activePlaylistId || item.playlistId != *state_.activePlaylistId) co_return;
    const std::string language = state_.language;
    std::optional<long long> lastSync;
    for (const auto& playlist : state_.playlists) {
        if (playlist.id == item.playlistId) lastSync = playlist.lastSync;
    }
    try {
        auto rows = co_await services_.metadata().filmography().relatedTitles(item, metadata.tmdbId, language);
        // Title, playlist and language can all change during the request, so they are checked
        // again before anything is cached or shown.
        if (generation != detailGeneration_ || !state_.activePlaylistId || item.playlistId != *state_.activePlaylistId ||
            state_.language != language) {
            co_return;
        }
        DetailRelated related{item.id.str(), language, lastSync, std::move(rows)};
        // The language is part of the key because the rows were requested for it. returnToDetail
        // builds the same key, so the two must change together.
        relatedCache_.put(item.id.str() + "@" + language, related);
        set([&](AppState& state) { state.related = related; });
    } catch (const std::exception&) {
    }
}

// --- People pages ----------------------------------------------------------------------------

void AppModel::openPerson(const MediaCredit& credit) {
    // The frame below needs the playlist of the selected item and the id to return to, so nothing
    // opens without them.
    if (state_.route != AppRoute::detail || !state_.selected || !state_.selectedId) return;
    PersonView view{credit, state_.selected->playlistId.str(), std::nullopt, {}, true, std::nullopt};
    // Saves the detail page as it is now, before the route changes. Frames already on the stack
    // stay, so people can be opened from titles that were themselves reached through a person.
    frames_.push_back(PeopleFrame{false, view, *state_.selectedId, state_.seriesContextId, state_.detailOrigin,
                                  metadataOf(state_, state_.selectedId), std::nullopt});
    set([&](AppState& state) {
        state.person = view;
        state.route = AppRoute::person;
    });
    loadPerson();
}

void AppModel::openSearchPerson(const PersonResult& result) {
    if (state_.route != AppRoute::search || !state_.search.playlistId) return;
    const MediaCredit credit{result.id, result.name, result.department.value_or(""), result.profileUrl};
    PersonView view{credit, *state_.search.playlistId, std::nullopt, {}, true, std::nullopt};
    // A person opened from search starts a new path, and fromSearch makes the step back lead to
    // the search instead of a detail page.
    frames_.clear();
    frames_.push_back(PeopleFrame{true, view, state_.selectedId.value_or(""), state_.seriesContextId,
                                  state_.detailOrigin, std::nullopt, std::nullopt});
    set([&](AppState& state) {
        state.person = view;
        state.route = AppRoute::person;
    });
    loadPerson();
}

void AppModel::loadPerson() {
    if (!state_.person) return;
    // The new number makes updatePerson ignore a task that still runs for the person shown before.
    spawn(personTask(++personGeneration_, state_.person->credit.id), "load person");
}

void AppModel::updatePerson(unsigned long long generation, long long creditId,
                            const std::function<void(PersonView&)>& change) {
    // Drops a late result: the generation rules out older loads, and the id rules out a different
    // person on the page.
    if (generation != personGeneration_ || !state_.person || state_.person->credit.id != creditId) return;
    PersonView view = *state_.person;
    change(view);
    // The top frame gets the same view, so going back from a linked title shows the loaded titles
    // and not the empty view saved when the page opened.
    if (!frames_.empty() && frames_.back().person && frames_.back().person->credit.id == creditId) {
        frames_.back().person = view;
    }
    set([&](AppState& state) { state.person = view; });
}

Task<void> AppModel::personTask(unsigned long long generation, long long creditId) {
    const std::string playlistId = state_.person->playlistId;
    const std::string language = state_.language;
    auto& filmography = services_.metadata().filmography();
    updatePerson(generation, creditId, [](PersonView& view) {
        view.busy = true;
        view.error.reset();
    });
    std::optional<std::string> failure;
    try {
        const auto credits = co_await filmography.filmography(creditId, language);
        // No filmography is a normal outcome and not an error: the titles are empty and busy ends.
        if (!credits) {
            updatePerson(generation, creditId, [](PersonView& view) {
                view.titles.clear();
                view.busy = false;
            });
            co_return;
        }
        // Stored before the titles are matched, so the page has the filmography while busy is
        // still true.
        updatePerson(generation, creditId, [&](PersonView& view) { view.filmography = credits; });
        auto titles = co_await filmography.titles(playlistId, *credits);
        updatePerson(generation, creditId, [&](PersonView& view) {
            view.titles = std::move(titles);
            view.busy = false;
        });
        co_return;
    } catch (const ProviderException& error) {
        failure = error.message();
    } catch (const std::exception&) {
        failure = std::string(errorText::tmdbUnavailable);
    }
    updatePerson(generation, creditId, [&](PersonView& view) {
        view.busy = false;
        view.error = failure;
    });
}

void AppModel::selectLinkedTitle(const CatalogItem& title) {
    // On a person page the top frame already describes the way back and only notes the title being
    // opened. On a detail page a new frame without a person is pushed. It has to be built before
    // refreshDetails, which clears the metadata it saves.
    if (state_.route == AppRoute::person && !frames_.empty()) {
        frames_.back().linkedTitleId = title.id;
    } else if (state_.route == AppRoute::detail) {
        frames_.push_back(PeopleFrame{false, std::nullopt, state_.selectedId.value_or(""), state_.seriesContextId,
                                      state_.detailOrigin, metadataOf(state_, state_.selectedId), title.id.str()});
    } else {
        return;
    }
    set([&](AppState& state) {
        state.seriesContextId.reset();
        state.focusEpisodeId.reset();
        state.selectedId = title.id;
        state.route = AppRoute::detail;
    });
    refreshDetails(title);
}

void AppModel::selectPersonTitle(const FilmographyTitle& entry) { selectLinkedTitle(entry.item); }

void AppModel::returnToDetail() {
    if (frames_.empty()) return;
    PeopleFrame frame = std::move(frames_.back());
    frames_.pop_back();
    // Both numbers are raised so that loads for the person or title being left cannot write into
    // the restored page.
    ++personGeneration_;
    ++detailGeneration_;
    // Nothing is requested again: metadata comes from the frame, and related titles and people
    // rows from the caches. What is not cached stays empty.
    const auto* related = relatedCache_.find(frame.detailItemId + "@" + state_.language);
    const auto* rows = peopleCache_.find(frame.detailItemId);
    set([&](AppState& state) {
        state.selectedId = frame.detailItemId;
        state.seriesContextId = frame.seriesContextId;
        state.focusEpisodeId.reset();
        state.detailOrigin = frame.origin;
        state.metadata = frame.metadata;
        state.related = related ? std::optional<DetailRelated>(*related) : std::nullopt;
        state.people = rows ? std::optional<DetailPeople>(DetailPeople{frame.detailItemId, *rows}) : std::nullopt;
        state.detailsLoading = false;
        state.metadataLoading = false;
        state.detailsError.reset();
        state.metadataError.reset();
        state.person.reset();
        state.route = AppRoute::detail;
    });
}

void AppModel::clearPeopleFrames() { frames_.clear(); }

// Returns true if it handled the step back and false if the caller has to. For title A, then
// person P, then title B, the first step leads from B to P and the second from P to A.
bool AppModel::backThroughPeopleFrames() {
    PeopleFrame* frame = frames_.empty() ? nullptr : &frames_.back();
    // The frame applies only while the title opened from it is still selected; after a move to
    // another title or episode this returns false.
    if (state_.route == AppRoute::detail && frame && frame->linkedTitleId && frame->linkedTitleId == state_.selectedId) {
        if (frame->person) {
            // Clearing the link marks the person page as current again; its view is copied from
            // the frame, which stays for the next step back.
            frame->linkedTitleId.reset();
            const PersonView person = *frame->person;
            set([&](AppState& state) {
                state.person = person;
                state.route = AppRoute::person;
            });
        } else {
            returnToDetail();
        }
        return true;
    }
    if (state_.route != AppRoute::person) return false;
    if (frame && frame->fromSearch) {
        // A search frame has no detail page to restore, so it is just removed, and the raised
        // number stops a person load still running.
        frames_.pop_back();
        ++personGeneration_;
        set([](AppState& state) {
            state.person.reset();
            state.route = AppRoute::search;
        });
    } else if (frame) {
        returnToDetail();
    } else {
        set([](AppState& state) { state.route = AppRoute::detail; });
    }
    return true;
}

}  // namespace zuno
