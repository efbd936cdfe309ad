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

constexpr std::size_t peopleRowTitles = 12;

std::optional<DetailMetadata> metadataOf(const AppState& state, const std::optional<std::string>& itemId) {
    if (itemId && state.detail.metadata && state.detail.metadata->itemId == *itemId) return state.detail.metadata;
    return std::nullopt;
}

}  // namespace

bool AppModel::detailMetadataFor(const std::string& itemId) const {
    return state().detail.metadata && state().detail.metadata->itemId == itemId;
}

void AppModel::resetDetailRecords(AppState& state, const std::string& itemId) const {
    state.detail.metadata.reset();
    state.detail.metadataLoading = false;
    state.detail.metadataError.reset();
    state.detail.related.reset();
    if (const auto* rows = peopleCache_.find(itemId)) {
        state.detail.people = DetailPeople{itemId, *rows};
    } else {
        state.detail.people.reset();
    }
}

bool AppModel::metadataEnabled() const { return services_.metadataSettings().enabled(); }

void AppModel::startMetadata(const CatalogItem& item, bool force, LatestRequest::Ticket generation,
                             std::shared_ptr<Event> providerDone) {
    if (!metadataEnabled()) return;
    set([](AppState& state) { state.detail.metadataLoading = true; });
    spawn(metadataTask(item, force, generation, std::move(providerDone)), "load metadata");
}

Task<void> AppModel::metadataTask(CatalogItem item, bool force, LatestRequest::Ticket generation,
                                  std::shared_ptr<Event> providerDone) {
    const auto current = [this, generation] { return generation.current(); };
    auto& metadata = services_.metadata();
    const std::string language = state().settings.language;
    try {
        const auto firstId = metadata.providerTmdbId(item);
        std::optional<MediaMetadata> found = co_await metadata.lookup(item, force, language);
        if (found && current()) {
            set([&](AppState& state) {
                state.detail.metadata = DetailMetadata{item.id.str(), *found};
                state.detail.metadataLoading = false;
            });
        }
        co_await providerDone->wait();
        // The provider's details may have named the title's metadata id only now.
        const auto secondId = metadata.providerTmdbId(item);
        if (secondId != firstId && (!found || secondId != std::optional<long long>(found->tmdbId))) {
            if (current()) set([](AppState& state) { state.detail.metadataLoading = true; });
            found = co_await metadata.lookup(item, true, language);
            if (!found && current()) set([](AppState& state) { state.detail.metadata.reset(); });
        }
        if (found && current()) set([&](AppState& state) { state.detail.metadata = DetailMetadata{item.id.str(), *found}; });
        if (found) {
            spawn(loadDetailRelated(item, *found, generation), "load related titles");
            spawn(loadDetailPeople(item, *found), "load people rows");
        }
    } catch (const ProviderException& error) {
        if (current()) set([&](AppState& state) { state.detail.metadataError = error.userMessage(); });
    } catch (const std::exception&) {
        if (current()) set([](AppState& state) { state.detail.metadataError = UserMessage(errorText::tmdbUnavailable); });
    }
    if (current()) set([](AppState& state) { state.detail.metadataLoading = false; });
}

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
        if (metadata.cast.empty() || member.id != metadata.cast.front().id) candidates.push_back({member, true});
        break;
    }
    if (candidates.empty()) co_return;

    auto& filmography = services_.metadata().filmography();
    const std::string playlistId = item.playlistId.str();
    filmography.warm(playlistId);
    const std::string language = state().settings.language;
    std::vector<DetailPeopleRow> rows;
    for (const auto& candidate : candidates) {
        try {
            const auto credits = co_await filmography.filmography(candidate.credit.id, language);
            if (!credits) continue;
            auto titles = co_await filmography.titles(playlistId, *credits);
            std::erase_if(titles, [&](const FilmographyTitle& title) {
                return title.item.id == item.id ||
                       (title.credit.tmdbId == metadata.tmdbId && title.credit.kind == metadata.kind);
            });
            if (titles.empty()) continue;
            if (titles.size() > peopleRowTitles) titles.resize(peopleRowTitles);
            rows.push_back(DetailPeopleRow{candidate.credit, candidate.isDirector, std::move(titles)});
            peopleCache_.put(item.id.str(), rows);
            if (state().navigation.route == AppRoute::detail && state().detail.selectedId == item.id) {
                set([&](AppState& state) { state.detail.people = DetailPeople{item.id.str(), rows}; });
            }
        } catch (const std::exception&) {
            // One person's failure leaves the other's row.
        }
    }
}

Task<void> AppModel::loadDetailRelated(CatalogItem item, MediaMetadata metadata, LatestRequest::Ticket generation) {
    if (!metadata.verified || !state().playlists.activePlaylistId || item.playlistId != *state().playlists.activePlaylistId) co_return;
    const std::string language = state().settings.language;
    std::optional<long long> lastSync;
    for (const auto& playlist : state().playlists.playlists) {
        if (playlist.id == item.playlistId) lastSync = playlist.lastSync;
    }
    try {
        auto rows = co_await services_.metadata().filmography().relatedTitles(item, metadata.tmdbId, language);
        if (!generation.current() || !state().playlists.activePlaylistId || item.playlistId != *state().playlists.activePlaylistId ||
            state().settings.language != language) {
            co_return;
        }
        DetailRelated related{item.id.str(), language, lastSync, std::move(rows)};
        relatedCache_.put(item.id.str() + "@" + language, related);
        set([&](AppState& state) { state.detail.related = related; });
    } catch (const std::exception&) {
    }
}

// --- People pages ----------------------------------------------------------------------------

void AppModel::openPerson(const MediaCredit& credit) {
    if (state().navigation.route != AppRoute::detail || !state().detail.selected || !state().detail.selectedId) return;
    PersonView view{credit, state().detail.selected->playlistId.str(), std::nullopt, {}, true, std::nullopt};
    frames_.push_back(PeopleFrame{false, view, *state().detail.selectedId, state().detail.seriesContextId, state().navigation.detailOrigin,
                                  metadataOf(state(), state().detail.selectedId), std::nullopt});
    set([&](AppState& state) {
        state.person = view;
        state.navigation.route = AppRoute::person;
    });
    loadPerson();
}

void AppModel::openSearchPerson(const PersonResult& result) {
    if (state().navigation.route != AppRoute::search || !state().search.playlistId) return;
    const MediaCredit credit{result.id, result.name, result.department.value_or(""), result.profileUrl};
    PersonView view{credit, *state().search.playlistId, std::nullopt, {}, true, std::nullopt};
    frames_.clear();
    frames_.push_back(PeopleFrame{true, view, state().detail.selectedId.value_or(""), state().detail.seriesContextId,
                                  state().navigation.detailOrigin, std::nullopt, std::nullopt});
    set([&](AppState& state) {
        state.person = view;
        state.navigation.route = AppRoute::person;
    });
    loadPerson();
}

void AppModel::loadPerson() {
    if (!state().person) return;
    spawn(personTask(personRequests_.next(), state().person->credit.id), "load person");
}

void AppModel::updatePerson(LatestRequest::Ticket generation, long long creditId,
                            const std::function<void(PersonView&)>& change) {
    if (!generation.current() || !state().person || state().person->credit.id != creditId) return;
    PersonView view = *state().person;
    change(view);
    if (!frames_.empty() && frames_.back().person && frames_.back().person->credit.id == creditId) {
        frames_.back().person = view;
    }
    set([&](AppState& state) { state.person = view; });
}

Task<void> AppModel::personTask(LatestRequest::Ticket generation, long long creditId) {
    const std::string playlistId = state().person->playlistId;
    const std::string language = state().settings.language;
    auto& filmography = services_.metadata().filmography();
    updatePerson(generation, creditId, [](PersonView& view) {
        view.busy = true;
        view.error.reset();
    });
    std::optional<UserMessage> failure;
    try {
        const auto credits = co_await filmography.filmography(creditId, language);
        if (!credits) {
            updatePerson(generation, creditId, [](PersonView& view) {
                view.titles.clear();
                view.busy = false;
            });
            co_return;
        }
        updatePerson(generation, creditId, [&](PersonView& view) { view.filmography = credits; });
        auto titles = co_await filmography.titles(playlistId, *credits);
        updatePerson(generation, creditId, [&](PersonView& view) {
            view.titles = std::move(titles);
            view.busy = false;
        });
        co_return;
    } catch (const ProviderException& error) {
        failure = error.userMessage();
    } catch (const std::exception&) {
        failure = UserMessage(errorText::tmdbUnavailable);
    }
    updatePerson(generation, creditId, [&](PersonView& view) {
        view.busy = false;
        view.error = failure;
    });
}

void AppModel::selectLinkedTitle(const CatalogItem& title) {
    if (state().navigation.route == AppRoute::person && !frames_.empty()) {
        frames_.back().linkedTitleId = title.id;
    } else if (state().navigation.route == AppRoute::detail) {
        frames_.push_back(PeopleFrame{false, std::nullopt, state().detail.selectedId.value_or(""), state().detail.seriesContextId,
                                      state().navigation.detailOrigin, metadataOf(state(), state().detail.selectedId), title.id.str()});
    } else {
        return;
    }
    set([&](AppState& state) {
        state.detail.seriesContextId.reset();
        state.detail.focusEpisodeId.reset();
        state.detail.selectedId = title.id;
        state.navigation.route = AppRoute::detail;
    });
    refreshDetails(title);
}

void AppModel::selectPersonTitle(const FilmographyTitle& entry) { selectLinkedTitle(entry.item); }

void AppModel::returnToDetail() {
    if (frames_.empty()) return;
    PeopleFrame frame = std::move(frames_.back());
    frames_.pop_back();
    personRequests_.supersede();
    detailRequests_.supersede();
    const auto* related = relatedCache_.find(frame.detailItemId + "@" + state().settings.language);
    const auto* rows = peopleCache_.find(frame.detailItemId);
    set([&](AppState& state) {
        state.detail.selectedId = frame.detailItemId;
        state.detail.seriesContextId = frame.seriesContextId;
        state.detail.focusEpisodeId.reset();
        state.navigation.detailOrigin = frame.origin;
        state.detail.metadata = frame.metadata;
        state.detail.related = related ? std::optional<DetailRelated>(*related) : std::nullopt;
        state.detail.people = rows ? std::optional<DetailPeople>(DetailPeople{frame.detailItemId, *rows}) : std::nullopt;
        state.detail.detailsLoading = false;
        state.detail.metadataLoading = false;
        state.detail.detailsError.reset();
        state.detail.metadataError.reset();
        state.person.reset();
        state.navigation.route = AppRoute::detail;
    });
}

void AppModel::clearPeopleFrames() { frames_.clear(); }

bool AppModel::backThroughPeopleFrames() {
    PeopleFrame* frame = frames_.empty() ? nullptr : &frames_.back();
    if (state().navigation.route == AppRoute::detail && frame && frame->linkedTitleId && frame->linkedTitleId == state().detail.selectedId) {
        if (frame->person) {
            frame->linkedTitleId.reset();
            const PersonView person = *frame->person;
            set([&](AppState& state) {
                state.person = person;
                state.navigation.route = AppRoute::person;
            });
        } else {
            returnToDetail();
        }
        return true;
    }
    if (state().navigation.route != AppRoute::person) return false;
    if (frame && frame->fromSearch) {
        frames_.pop_back();
        personRequests_.supersede();
        set([](AppState& state) {
            state.person.reset();
            state.navigation.route = AppRoute::search;
        });
    } else if (frame) {
        returnToDetail();
    } else {
        set([](AppState& state) { state.navigation.route = AppRoute::detail; });
    }
    return true;
}

}  // namespace zuno
