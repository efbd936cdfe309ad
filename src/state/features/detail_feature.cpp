/*
 * Drives the detail page and the person pages reached from it or from search. A change of the
 * selected id loads the item, its episodes and its neighbours, while refreshDetails starts two
 * tasks side by side, one for the provider's details and one for metadata, joined by an event.
 * Tickets tell the details, metadata and person tasks whether they have been superseded, in which
 * case they leave the page's state alone. A stack of frames records the pages left for a person or
 * a linked title, so that back can restore them, with related titles and people rows taken from
 * caches.
 */
#include "state/features/detail_feature.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "data/catalog/browsing_repository.h"
#include "data/catalog/filmography_repository.h"
#include "data/catalog/metadata_repository.h"
#include "data/catalog/metadata_settings_store.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

constexpr std::size_t peopleRowTitles = 12;

// The metadata in the state may belong to another title than the selected one. Checking the id
// keeps a frame from saving, and later restoring, the wrong title's metadata.
std::optional<DetailMetadata> metadataOf(const AppState& state, const std::optional<std::string>& itemId) {
    if (itemId && state.detail.metadata && state.detail.metadata->itemId == *itemId) return state.detail.metadata;
    return std::nullopt;
}

}  // namespace

DetailFeature::DetailFeature(ModelCore& core, PlaylistRepository& playlists, BrowsingRepository& browsing,
                             MetadataRepository& metadata, const MetadataSettingsStore& metadataSettings)
    : core_(core), playlists_(playlists), browsing_(browsing), metadata_(metadata), metadataSettings_(metadataSettings) {
    // The detail slice also changes whenever a load writes its result. Without the comparison of
    // ids, each such write would start the load again.
    core_.addReaction({Slice::detail}, [this](const AppState& before, SliceMask) {
        if (before.detail.selectedId != state().detail.selectedId) loadSelected();
    });
    // Reloads even though the id is the same, because the item behind it may have changed or gone.
    core_.addStoreReaction({Store::items}, [this](const std::set<Store>&) { loadSelected(); });
}

void DetailFeature::loadSelected() {
    // Cleared before the load, so a title that was missing does not mark the next one as missing
    // while that is still being read.
    core_.set([](AppState& state) { state.detail.selectedMissing = false; });
    core_.spawn(loadSelectedAndDependents(), "load selected item");
}

// Reads the selected item first, then starts the loads that need it: the episodes by series and
// the next and previous episode by item. These run as separate jobs and do not wait for each
// other.
Task<void> DetailFeature::loadSelectedAndDependents() {
    const auto id = state().detail.selectedId;
    // Made apart from the co_await: GCC 12 destroys closure temporaries of an awaited call twice.
    auto loading = core_.load<std::optional<CatalogItem>>(
        requests_.selected,
        [this, id]() -> Task<std::optional<CatalogItem>> {
            if (!id) return readyTask(std::optional<CatalogItem>{});
            return playlists_.item(*id);
        },
        [id](AppState& state, std::optional<CatalogItem>& item) {
            state.detail.selected = item;
            // Having nothing selected is not a missing title: only an id that finds no item sets
            // the flag. A failed read of a selected id counts as missing too, in the handler
            // below.
            state.detail.selectedMissing = id.has_value() && !item.has_value();
        },
        [id](AppState& state) {
            if (id) state.detail.selectedMissing = true;
        });
    co_await std::move(loading);

    const auto selected = state().detail.selected;
    std::string seriesKey;
    if (selected) {
        // An episode leads to its series and any other title to itself, so episode "e3" with
        // parent "s1" and the series "s1" both load the episodes of "s1". With nothing selected,
        // or an episode without a parent, the key is empty.
        seriesKey = selected->kind == ContentKind::EPISODE ? selected->parentId.value_or("") : selected->id;
    }
    core_.spawn(core_.load<std::vector<CatalogItem>>(
              requests_.episodes, [this, seriesKey] { return playlists_.episodes(seriesKey); },
              [](AppState& state, std::vector<CatalogItem>& episodes) { state.detail.episodes = std::move(episodes); }),
          "load episodes");
    for (const bool next : {true, false}) {
        core_.spawn(core_.load<std::optional<CatalogItem>>(
                  next ? requests_.next : requests_.previous,
                  [this, selected, next]() -> Task<std::optional<CatalogItem>> {
                      if (!selected) return readyTask(std::optional<CatalogItem>{});
                      return next ? browsing_.nextEpisode(*selected)
                                  : browsing_.previousEpisode(*selected);
                  },
                  [next](AppState& state, std::optional<CatalogItem>& item) {
                      (next ? state.detail.nextEpisode : state.detail.previousEpisode) = item;
                  }),
              next ? "load next episode" : "load previous episode");
    }
}

void DetailFeature::selectEpisode(const CatalogItem& episode) {
    core_.set([&](AppState& state) {
        // Must come before selectedId is overwritten, as it keeps the title the episode was chosen
        // from.
        state.detail.seriesContextId = state.detail.selectedId;
        state.detail.focusEpisodeId.reset();
        state.detail.selectedId = episode.id;
    });
    refreshDetails(episode);
}

void DetailFeature::showSeries(std::string seriesId, std::optional<std::string> episodeId) {
    core_.set([&](AppState& state) {
        state.detail.selectedId = seriesId;
        state.detail.seriesContextId.reset();
        state.detail.focusEpisodeId = std::move(episodeId);
        state.navigation.route = AppRoute::detail;
    });
    // If the state already holds this series' metadata, it is kept and no refresh is started. A
    // refresh would clear it first and read it again.
    if (detailMetadataFor(seriesId)) return;
    core_.spawn(lookUpSeries(std::move(seriesId)), "look up series");
}

Task<void> DetailFeature::lookUpSeries(std::string seriesId) {
    std::optional<CatalogItem> series;
    try {
        series = co_await playlists_.item(seriesId);
    } catch (const std::exception&) {
    }
    // The user may have moved on during the lookup, and a refresh now would clear the records of
    // whatever title is open. A failed or empty lookup ends here without a message.
    if (series && state().detail.selectedId == seriesId) refreshDetails(series);
}

// Starts the page's records afresh for the given item, or for the selected one if none is given.
// Drawing a new ticket first makes earlier tasks stale, so they cannot write into the records
// reset below.
void DetailFeature::refreshDetails(std::optional<CatalogItem> item, bool force) {
    if (!item) item = state().detail.selected;
    const auto generation = detailRequests_.next();
    core_.set([&](AppState& state) {
        state.detail.detailsError.reset();
        // Set to false even if a load was running: that load is now stale and will not clear the
        // flag itself. For kinds that load no details, such as an episode, it would otherwise stay
        // on.
        state.detail.detailsLoading = false;
        resetDetailRecords(state, item ? item->id.str() : std::string());
    });
    if (!item || (item->kind != ContentKind::MOVIE && item->kind != ContentKind::SERIES)) return;
    core_.set([](AppState& state) { state.detail.detailsLoading = true; });
    // Shared by both tasks, so it lives until the last of them is done, whichever ends first.
    auto done = std::make_shared<Event>();
    core_.spawn(detailsTask(*item, force, generation, done), "load details");
    startMetadata(*item, force, generation, done);
}

// Loads the provider's details and reports only a failure; the details themselves are not returned
// here. The message is kept in a variable so that success and failure share the same ending.
Task<void> DetailFeature::detailsTask(CatalogItem item, bool force, LatestRequest::Ticket generation,
                                 std::shared_ptr<Event> done) {
    std::optional<UserMessage> error;
    try {
        co_await playlists_.loadDetails(item, force);
    } catch (const ProviderException& failure) {
        error = failure.userMessage();
    } catch (const std::exception&) {
        error = UserMessage(errorText::details);
    }
    if (generation.current()) {
        core_.set([&](AppState& state) {
            if (error) state.detail.detailsError = error;
            state.detail.detailsLoading = false;
        });
    }
    // Set after a failure and for a stale ticket as well. The metadata task waits for this event,
    // and without it would never get past that wait.
    done->set();
}

bool DetailFeature::detailMetadataFor(const std::string& itemId) const {
    return state().detail.metadata && state().detail.metadata->itemId == itemId;
}

// Related titles are dropped until they are loaded again, but people rows found in the cache are
// shown at once. An empty item id serves when there is no item.
void DetailFeature::resetDetailRecords(AppState& state, const std::string& itemId) const {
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

bool DetailFeature::metadataEnabled() const { return metadataSettings_.enabled(); }

void DetailFeature::startMetadata(const CatalogItem& item, bool force, LatestRequest::Ticket generation,
                             std::shared_ptr<Event> providerDone) {
    if (!metadataEnabled()) return;
    core_.set([](AppState& state) { state.detail.metadataLoading = true; });
    core_.spawn(metadataTask(item, force, generation, std::move(providerDone)), "load metadata");
}

// Looks the title up at once, without waiting for the provider, and a second time if the
// provider's details bring a different id. The language is fixed at the start, so both lookups use
// the same one.
Task<void> DetailFeature::metadataTask(CatalogItem item, bool force, LatestRequest::Ticket generation,
                                  std::shared_ptr<Event> providerDone) {
    const auto current = [this, generation] { return generation.current(); };
    auto& metadata = metadata_;
    const std::string language = state().settings.language;
    try {
        // Read before the provider's details have been waited for, to compare with the id found
        // afterwards.
        const auto firstId = metadata.providerTmdbId(item);
        std::optional<MediaMetadata> found = co_await metadata.lookup(item, force, language);
        if (found && current()) {
            core_.set([&](AppState& state) {
                state.detail.metadata = DetailMetadata{item.id.str(), *found};
                state.detail.metadataLoading = false;
            });
        }
        co_await providerDone->wait();
        // The provider's details may have named the title's metadata id only now.
        const auto secondId = metadata.providerTmdbId(item);
        // Looks up again only if the id is new and differs from the match in hand. If there was no
        // id at first and the lookup found 100, a later 100 changes nothing, while a later 200
        // forces a second lookup.
        if (secondId != firstId && (!found || secondId != std::optional<long long>(found->tmdbId))) {
            if (current()) core_.set([](AppState& state) { state.detail.metadataLoading = true; });
            found = co_await metadata.lookup(item, true, language);
            // The first match carried a different id from the one the provider now gives, so it is
            // not left on the page when the second lookup finds nothing.
            if (!found && current()) core_.set([](AppState& state) { state.detail.metadata.reset(); });
        }
        if (found && current()) core_.set([&](AppState& state) { state.detail.metadata = DetailMetadata{item.id.str(), *found}; });
        if (found) {
            // Started as separate jobs, so the loading flag can go off without waiting for the
            // rows. The people job gets no ticket: its results are worth caching after the user
            // has left, and it checks the page itself before showing them.
            core_.spawn(loadDetailRelated(item, *found, generation), "load related titles");
            core_.spawn(loadDetailPeople(item, *found), "load people rows");
        }
    } catch (const ProviderException& error) {
        if (current()) core_.set([&](AppState& state) { state.detail.metadataError = error.userMessage(); });
    } catch (const std::exception&) {
        if (current()) core_.set([](AppState& state) { state.detail.metadataError = UserMessage(errorText::tmdbUnavailable); });
    }
    if (current()) core_.set([](AppState& state) { state.detail.metadataLoading = false; });
}

// Builds at most two rows, one for the first cast member and one for the director or creator, each
// with that person's other titles from the item's playlist.
Task<void> DetailFeature::loadDetailPeople(CatalogItem item, MediaMetadata metadata) {
    struct Candidate {
        MediaCredit credit;
        bool isDirector;
    };
    std::vector<Candidate> candidates;
    if (!metadata.cast.empty()) candidates.push_back({metadata.cast.front(), false});
    const std::string_view wanted = item.kind == ContentKind::SERIES ? "Creator" : "Director";
    for (const auto& member : metadata.crew) {
        if (member.role != wanted) continue;
        // The search ends at the first crew member with the wanted role, even if that is also the
        // first cast member. With 5 leading the cast and directors 5 and 8, there is one row, for
        // 5; 8 is not tried.
        if (metadata.cast.empty() || member.id != metadata.cast.front().id) candidates.push_back({member, true});
        break;
    }
    if (candidates.empty()) co_return;

    auto& filmography = metadata_.filmography();
    const std::string playlistId = item.playlistId.str();
    filmography.warm(playlistId);
    const std::string language = state().settings.language;
    std::vector<DetailPeopleRow> rows;
    for (const auto& candidate : candidates) {
        try {
            const auto credits = co_await filmography.filmography(candidate.credit.id, language);
            if (!credits) continue;
            auto titles = co_await filmography.titles(playlistId, *credits);
            // Removes the title itself, and other entries for the same work, which have other item
            // ids. The kind is compared too, because a film and a series can have the same TMDB
            // number.
            std::erase_if(titles, [&](const FilmographyTitle& title) {
                return title.item.id == item.id ||
                       (title.credit.tmdbId == metadata.tmdbId && title.credit.kind == metadata.kind);
            });
            if (titles.empty()) continue;
            // Cut after the removal above, so the open title does not use up a place: 13 titles
            // including it leave 12.
            if (titles.size() > peopleRowTitles) titles.resize(peopleRowTitles);
            rows.push_back(DetailPeopleRow{candidate.credit, candidate.isDirector, std::move(titles)});
            // Stored after each row, not at the end, so the first row can appear while the second
            // is still loading. The cache is filled even if the page has changed; only the state
            // depends on the title still being open.
            peopleCache_.put(item.id.str(), rows);
            if (state().navigation.route == AppRoute::detail && state().detail.selectedId == item.id) {
                core_.set([&](AppState& state) { state.detail.people = DetailPeople{item.id.str(), rows}; });
            }
        } catch (const std::exception&) {
            // One person's failure leaves the other's row.
        }
    }
}

Task<void> DetailFeature::loadDetailRelated(CatalogItem item, MediaMetadata metadata, LatestRequest::Ticket generation) {
    // Needs verified metadata and a title from the active playlist; otherwise nothing is loaded
    // and the related titles stay unset.
    if (!metadata.verified || !state().playlists.activePlaylistId || item.playlistId != *state().playlists.activePlaylistId) co_return;
    const std::string language = state().settings.language;
    std::optional<long long> lastSync;
    for (const auto& playlist : state().playlists.playlists) {
        if (playlist.id == item.playlistId) lastSync = playlist.lastSync;
    }
    try {
        auto rows = co_await metadata_.filmography().relatedTitles(item, metadata.tmdbId, language);
        // Everything checked before the wait may have changed during it. Rows for another playlist
        // or language are dropped, not cached.
        if (!generation.current() || !state().playlists.activePlaylistId || item.playlistId != *state().playlists.activePlaylistId ||
            state().settings.language != language) {
            co_return;
        }
        DetailRelated related{item.id.str(), language, lastSync, std::move(rows)};
        // The language is part of the key, so "m7" read in "de" is stored as "m7@de" and is not
        // found once the language is "en".
        relatedCache_.put(item.id.str() + "@" + language, related);
        core_.set([&](AppState& state) { state.detail.related = related; });
    } catch (const std::exception&) {
    }
}

void DetailFeature::openPerson(const MediaCredit& credit) {
    if (state().navigation.route != AppRoute::detail || !state().detail.selected || !state().detail.selectedId) return;
    PersonView view{credit, state().detail.selected->playlistId.str(), std::nullopt, {}, true, std::nullopt};
    // Saves what returnToDetail needs to rebuild this page. It is pushed before the route changes,
    // while the state still describes the title being left.
    frames_.push_back(PeopleFrame{false, view, *state().detail.selectedId, state().detail.seriesContextId, state().navigation.detailOrigin,
                                  metadataOf(state(), state().detail.selectedId), std::nullopt});
    core_.set([&](AppState& state) {
        state.person = view;
        state.navigation.route = AppRoute::person;
    });
    loadPerson();
}

void DetailFeature::openSearchPerson(const PersonResult& result) {
    if (state().navigation.route != AppRoute::search || !state().search.playlistId) return;
    const MediaCredit credit{result.id, result.name, result.department.value_or(""), result.profileUrl};
    PersonView view{credit, *state().search.playlistId, std::nullopt, {}, true, std::nullopt};
    // A person opened from search begins a new trail, and the frame is marked so that back leads
    // to the results, not to a title.
    frames_.clear();
    frames_.push_back(PeopleFrame{true, view, state().detail.selectedId.value_or(""), state().detail.seriesContextId,
                                  state().navigation.detailOrigin, std::nullopt, std::nullopt});
    core_.set([&](AppState& state) {
        state.person = view;
        state.navigation.route = AppRoute::person;
    });
    loadPerson();
}

void DetailFeature::loadPerson() {
    if (!state().person) return;
    // The new ticket makes an earlier person's load stale, so its titles cannot land on this page.
    core_.spawn(personTask(personRequests_.next(), state().person->credit.id), "load person");
}

// Applies a change to the person shown, unless the load is stale or another person is open. The
// frame on top gets the same copy, so a load that ends while a linked title is open still
// completes the view that back will restore.
void DetailFeature::updatePerson(LatestRequest::Ticket generation, long long creditId,
                            const std::function<void(PersonView&)>& change) {
    if (!generation.current() || !state().person || state().person->credit.id != creditId) return;
    PersonView view = *state().person;
    change(view);
    if (!frames_.empty() && frames_.back().person && frames_.back().person->credit.id == creditId) {
        frames_.back().person = view;
    }
    core_.set([&](AppState& state) { state.person = view; });
}

Task<void> DetailFeature::personTask(LatestRequest::Ticket generation, long long creditId) {
    const std::string playlistId = state().person->playlistId;
    const std::string language = state().settings.language;
    auto& filmography = metadata_.filmography();
    updatePerson(generation, creditId, [](PersonView& view) {
        view.busy = true;
        view.error.reset();
    });
    std::optional<UserMessage> failure;
    try {
        const auto credits = co_await filmography.filmography(creditId, language);
        if (!credits) {
            // No credits is an answer, not a failure: the page ends with no titles and no error.
            updatePerson(generation, creditId, [](PersonView& view) {
                view.titles.clear();
                view.busy = false;
            });
            co_return;
        }
        // Published before the titles are matched to the playlist, so the page has the credits
        // while that second step runs.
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

// From a person page the title is noted on the frame already on top; from a detail page a new
// frame without a person is pushed. That difference later tells back whether to return to a person
// or to a title. On other routes nothing happens.
void DetailFeature::selectLinkedTitle(const CatalogItem& title) {
    if (state().navigation.route == AppRoute::person && !frames_.empty()) {
        frames_.back().linkedTitleId = title.id;
    } else if (state().navigation.route == AppRoute::detail) {
        frames_.push_back(PeopleFrame{false, std::nullopt, state().detail.selectedId.value_or(""), state().detail.seriesContextId,
                                      state().navigation.detailOrigin, metadataOf(state(), state().detail.selectedId), title.id.str()});
    } else {
        return;
    }
    core_.set([&](AppState& state) {
        state.detail.seriesContextId.reset();
        state.detail.focusEpisodeId.reset();
        state.detail.selectedId = title.id;
        state.navigation.route = AppRoute::detail;
    });
    refreshDetails(title);
}

void DetailFeature::selectPersonTitle(const FilmographyTitle& entry) { selectLinkedTitle(entry.item); }

// Takes the top frame off and puts its title back without loading details or metadata again. The
// change of selectedId still makes the reaction reload the item and its episodes.
void DetailFeature::returnToDetail() {
    if (frames_.empty()) return;
    PeopleFrame frame = std::move(frames_.back());
    frames_.pop_back();
    // Done before the state is restored, so that neither the person's load nor the linked title's
    // can write over it.
    personRequests_.supersede();
    detailRequests_.supersede();
    const auto* related = relatedCache_.find(frame.detailItemId + "@" + state().settings.language);
    const auto* rows = peopleCache_.find(frame.detailItemId);
    core_.set([&](AppState& state) {
        state.detail.selectedId = frame.detailItemId;
        state.detail.seriesContextId = frame.seriesContextId;
        state.detail.focusEpisodeId.reset();
        state.navigation.detailOrigin = frame.origin;
        state.detail.metadata = frame.metadata;
        state.detail.related = related ? std::optional<DetailRelated>(*related) : std::nullopt;
        state.detail.people = rows ? std::optional<DetailPeople>(DetailPeople{frame.detailItemId, *rows}) : std::nullopt;
        // The tasks superseded above no longer touch these flags, so they are turned off here.
        state.detail.detailsLoading = false;
        state.detail.metadataLoading = false;
        state.detail.detailsError.reset();
        state.detail.metadataError.reset();
        state.person.reset();
        state.navigation.route = AppRoute::detail;
    });
}

void DetailFeature::clearPeopleFrames() { frames_.clear(); }

// Takes one step back along the trail and returns true, or returns false when the step is not its
// to take, leaving the state alone. From title A to person P to title B, the first back shows P
// and the second A.
bool DetailFeature::backThroughPeopleFrames() {
    PeopleFrame* frame = frames_.empty() ? nullptr : &frames_.back();
    // The ids must match: a title page with a frame below it counts as linked only while the
    // linked title itself is selected. After an episode is chosen there, for example, this does
    // not apply.
    if (state().navigation.route == AppRoute::detail && frame && frame->linkedTitleId && frame->linkedTitleId == state().detail.selectedId) {
        if (frame->person) {
            // The frame stays on the stack, now standing for the person page alone again, so the
            // next back from there can use it.
            frame->linkedTitleId.reset();
            const PersonView person = *frame->person;
            core_.set([&](AppState& state) {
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
        core_.set([](AppState& state) {
            state.person.reset();
            state.navigation.route = AppRoute::search;
        });
    } else if (frame) {
        returnToDetail();
    } else {
        // With no frame there is nothing to restore, so only the route changes and the detail page
        // shows what the state still holds.
        core_.set([](AppState& state) { state.navigation.route = AppRoute::detail; });
    }
    return true;
}

}  // namespace zuno
