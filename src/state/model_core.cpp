/*
 * Holds the application state and passes every change of it on to the code that depends on it.
 * set() compares the state before and after an update, runs the reactions to a changed slice at
 * once, and leaves the listeners to a timer. Database changes enter through storesChanged(); while
 * the route is the player, waiting store reactions are held back until set() sees that route left.
 * mutate() and write() run actions that may fail and put the failure into the state as a notice.
 */
#include "state/model_core.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "data/records/validation.h"

namespace zuno {

namespace {

// A part is taken only when it was loaded for the selected title, so records still held from the
// title before never appear under the new one. Related rows must match the language too: after a
// language switch they stay empty until rows in that language are held.
DetailRecords shownRecords(const DetailSlice& detail, const std::string& language) {
    DetailRecords shown;
    if (!detail.selectedId) return shown;
    const std::string& id = *detail.selectedId;
    if (detail.metadata && detail.metadata->itemId == id) shown.metadata = detail.metadata->metadata;
    if (detail.people && detail.people->itemId == id) shown.people = detail.people->rows;
    if (detail.related && detail.related->itemId == id && detail.related->language == language) {
        shown.related = detail.related->rows;
    }
    return shown;
}

// Brings the derived views up to date where what they are made from changed.
void deriveViews(AppState& state, const AppState& before) {
    const auto& home = state.home;
    const auto& was = before.home;
    // A changed removal list rebuilds all three rows, since one removal can hide a title from two
    // of them; otherwise a row is rebuilt only when its own items changed.
    if (home.hiddenRemovals != was.hiddenRemovals || !(home.favoriteItems == was.favoriteItems)) {
        state.home.visibleFavorites = HomeRules::visible(*home.favoriteItems, HomeRow::favorites, home.hiddenRemovals);
    }
    if (home.hiddenRemovals != was.hiddenRemovals || !(home.continueItems == was.continueItems)) {
        state.home.visibleContinue =
            HomeRules::visible(*home.continueItems, HomeRow::continueWatching, home.hiddenRemovals);
    }
    if (home.hiddenRemovals != was.hiddenRemovals || !(home.recentItems == was.recentItems)) {
        state.home.visibleRecent = HomeRules::visible(*home.recentItems, HomeRow::recent, home.hiddenRemovals);
    }
    const auto& detail = state.detail;
    const auto& wasDetail = before.detail;
    if (detail.selectedId != wasDetail.selectedId || detail.metadata != wasDetail.metadata ||
        detail.people != wasDetail.people || detail.related != wasDetail.related ||
        state.settings.language != before.settings.language) {
        auto shown = shownRecords(detail, state.settings.language);
        if (shown != detail.shown) state.detail.shown = std::move(shown);
    }
}

}  // namespace

// A slice needs its line here: a change in one that is not compared would reach neither listeners
// nor reactions.
SliceMask AppState::difference(const AppState& a, const AppState& b) {
    SliceMask changed;
    if (a.navigation != b.navigation) changed |= Slice::navigation;
    if (a.profiles != b.profiles) changed |= Slice::profiles;
    if (a.settings != b.settings) changed |= Slice::settings;
    if (a.playlists != b.playlists) changed |= Slice::playlists;
    if (a.browse != b.browse) changed |= Slice::browse;
    if (a.guide != b.guide) changed |= Slice::guide;
    if (a.detail != b.detail) changed |= Slice::detail;
    if (a.person != b.person) changed |= Slice::person;
    if (a.search != b.search) changed |= Slice::search;
    if (a.home != b.home) changed |= Slice::home;
    if (a.playback != b.playback) changed |= Slice::playback;
    if (a.downloads != b.downloads) changed |= Slice::downloads;
    if (a.sync != b.sync) changed |= Slice::sync;
    return changed;
}

ModelCore::ModelCore(AppState initial) : state_(std::move(initial)) {}

void ModelCore::addReaction(SliceMask watched, Reaction reaction) {
    reactions_.push_back(Watch{watched, std::move(reaction)});
}

void ModelCore::addStoreReaction(std::set<Store> stores, StoreReaction reaction, WhilePlaying timing) {
    storeReactions_.push_back(StoreWatch{std::move(stores), std::move(reaction), timing});
}

void ModelCore::storesChanged(const std::set<Store>& stores) {
    if (state_.navigation.route == AppRoute::player) {
        // All stores of the change are kept, even those handled now, because a waiting reaction
        // may watch the same store. Changes {A} and then {B} during playback later arrive as one
        // call with {A, B}.
        deferredStores_.insert(stores.begin(), stores.end());
        runStoreReactions(stores, WhilePlaying::run);
    } else {
        runStoreReactions(stores, std::nullopt);
    }
}

void ModelCore::runStoreReactions(const std::set<Store>& stores, std::optional<WhilePlaying> only) {
    for (const StoreWatch& watch : storeReactions_) {
        if (only && watch.timing != *only) continue;
        const bool watched = std::any_of(stores.begin(), stores.end(),
                                         [&](Store store) { return watch.stores.contains(store); });
        if (watched) watch.reaction(stores);
    }
}

unsigned long long ModelCore::addListener(Listener listener) {
    removals_.emplace(nextListener_, listeners_.add(std::move(listener)));
    return nextListener_++;
}

void ModelCore::removeListener(unsigned long long id) {
    const auto found = removals_.find(id);
    if (found == removals_.end()) return;
    found->second();
    removals_.erase(found);
}

SliceMask ModelCore::set(const Update& update) {
    // A cheap copy: the large lists are shared values.
    const AppState before = state_;
    update(state_);
    // Runs before the comparison, so that a rebuilt view counts as a change of its slice.
    deriveViews(state_, before);
    const SliceMask changed = AppState::difference(before, state_);
    if (changed.empty()) return changed;
    pending_ |= changed;
    scheduleNotify();
    // A reaction that calls set() completes that whole inner round first. The reactions after it
    // then find a newer state() than `changed` describes, while `before` stays the state from
    // before this call.
    for (std::size_t i = 0; i < reactions_.size(); ++i) {
        if (changed.any(reactions_[i].slices)) reactions_[i].reaction(before, changed);
    }
    // What the waiting store reactions missed during playback reaches them once the player is left.
    if (before.navigation.route == AppRoute::player && state_.navigation.route != AppRoute::player &&
        !deferredStores_.empty()) {
        // The set is emptied before the reactions run, so one that changes the state again cannot
        // deliver the same stores twice. Reactions that run during playback are left out: they had
        // these changes already.
        runStoreReactions(std::exchange(deferredStores_, {}), WhilePlaying::wait);
    }
    return changed;
}

void ModelCore::redraw(SliceMask slices) {
    if (slices.empty()) return;
    pending_ |= slices;
    scheduleNotify();
}

void ModelCore::scheduleNotify() {
    if (notification_.pending()) return;
    notification_ = Timer::once(0, [this] { notifyListeners(); });
}

void ModelCore::notifyListeners() {
    // The mask is cleared before the listeners run, so slices they change themselves gather for a
    // later notification instead of being lost.
    listeners_.notify(std::exchange(pending_, SliceMask{}));
}

// busy is set before the task is spawned, so a second call is turned away even if the first action
// has not begun.
void ModelCore::mutate(Task<void> action) {
    if (state_.navigation.busy) return;
    set([](AppState& state) { state.navigation.busy = true; });
    spawn(runMutation(std::move(action)), "model action");
}

Task<void> ModelCore::runMutation(Task<void> action) {
    // Kept until the action has ended, so that the notice and the end of busy reach the state in
    // one change. Without a failure, an older notice stays.
    std::optional<UserMessage> notice;
    try {
        co_await std::move(action);
    } catch (const ValidationError& error) {
        notice = error.userMessage();
    } catch (const ProviderException& error) {
        notice = error.userMessage();
    } catch (const std::exception&) {
        notice = UserMessage(errorText::saveChanges);
    }
    set([&](AppState& state) {
        if (notice) state.navigation.notice = notice;
        state.navigation.busy = false;
    });
}

bool ModelCore::write(const std::function<void()>& action, ErrorText failure) {
    try {
        action();
        return true;
    } catch (const std::exception&) {
        set([&](AppState& state) { state.navigation.notice = UserMessage(failure); });
        return false;
    }
}

void ModelCore::spawn(Task<void> task, std::string what) { work_.spawn(std::move(task), std::move(what)); }

}  // namespace zuno
