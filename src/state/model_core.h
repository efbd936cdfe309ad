#pragma once

// ModelCore: the state of the application model and the few mechanisms every action uses.
// set() is the only way the state changes: it tells the listeners which slices really changed
// (nothing at all when none did), once per loop turn however many changes the turn made, and
// hands each real change to the reactions that watch a changed slice. Store changes reach the
// reactions declared for those stores; while a title plays, all but the ones that must run at
// once wait until the player is left. mutate() runs a writing action with `busy` set; load()
// applies a fetched value only while its request is the latest. Main loop only.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "base/listener_list.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "data/storage/change_bus.h"
#include "state/app_model_state.h"
#include "state/latest_request.h"

namespace zuno {

class ModelCore {
public:
    // Told, on a later loop turn than the changes, which slices changed since it last heard.
    using Listener = std::function<void(SliceMask changed)>;
    using Update = std::function<void(AppState&)>;
    // Runs inside set() after a real change, with the state before it and what changed. It may
    // call set() again.
    using Reaction = std::function<void(const AppState& before, SliceMask changed)>;
    // Runs with the stores of one change that it watches (all of them, so it can tell which).
    using StoreReaction = std::function<void(const std::set<Store>& stores)>;
    // When a store reaction runs while the player is shown.
    enum class WhilePlaying { wait, run };

    explicit ModelCore(AppState initial = {});
    ModelCore(const ModelCore&) = delete;
    ModelCore& operator=(const ModelCore&) = delete;

    const AppState& state() const noexcept { return state_; }

    unsigned long long addListener(Listener listener);
    void removeListener(unsigned long long id);
    // Declares a reaction to changes of `watched`; reactions run in the order they were added.
    void addReaction(SliceMask watched, Reaction reaction);
    // Declares a reaction to changes of any of `stores`, in the order added. One that waits
    // while the player is shown runs once with everything it missed when the player is left.
    void addStoreReaction(std::set<Store> stores, StoreReaction reaction, WhilePlaying timing = WhilePlaying::wait);
    // Hands a change of the database to the store reactions.
    void storesChanged(const std::set<Store>& stores);
    // Destroys the work still running; the owner calls it before the objects that work uses go.
    void stopWork() { work_.cancelAll(); }

    // Runs `update` on the state, brings the derived views up to date and, when a slice now
    // differs, schedules the listeners and runs the reaction. Returns the slices that changed.
    SliceMask set(const Update& update);
    // Tells the listeners that `slices` must be drawn again although their values did not
    // change (a new interface language changes every text).
    void redraw(SliceMask slices);

    // Runs a write at once; when it throws, `failure` becomes the notice and the failure goes no
    // further. Returns whether the write went through, so that the caller changes the state only
    // then.
    bool write(const std::function<void()>& action, ErrorText failure);
    // Runs a writing action unless one runs already (then `action` is dropped unstarted): busy
    // while it runs; a ValidationError's or ProviderException's message, or the generic save
    // failure, becomes the notice, and the failure goes no further.
    void mutate(Task<void> action);
    // Fetches and applies unless a newer request of `request`'s kind was made meanwhile; a
    // failed fetch runs `onError` (when given) under the same condition. Never raises.
    template <typename T>
    Task<void> load(LatestRequest& request, std::function<Task<T>()> fetch,
                    std::function<void(AppState&, T&)> apply, Update onError = {});
    // Runs `task` in the model's scope; `what` names it in a failure report.
    void spawn(Task<void> task, std::string what);

    // Asynchronous work still running (loads, actions, writes).
    std::size_t running() const noexcept { return work_.running(); }
    // Changes that listeners have not heard of yet.
    bool changePending() const noexcept { return notification_.pending(); }

private:
    void scheduleNotify();
    void notifyListeners();
    Task<void> runMutation(Task<void> action);

    struct Watch {
        SliceMask slices;
        Reaction reaction;
    };
    struct StoreWatch {
        std::set<Store> stores;
        StoreReaction reaction;
        WhilePlaying timing;
    };
    // Runs the store reactions that watch one of `stores` (only those of one timing, when given).
    void runStoreReactions(const std::set<Store>& stores, std::optional<WhilePlaying> only);

    AppState state_;
    std::vector<Watch> reactions_;
    std::vector<StoreWatch> storeReactions_;
    // Changes the waiting store reactions have not seen because a title plays.
    std::set<Store> deferredStores_;
    ListenerList<SliceMask> listeners_;
    // Listener id → its removal.
    std::map<unsigned long long, std::function<void()>> removals_;
    unsigned long long nextListener_ = 1;
    SliceMask pending_;
    Timer notification_;
    // Declared last: its tasks use everything above and are destroyed first.
    TaskScope work_;
};

template <typename T>
Task<void> ModelCore::load(LatestRequest& request, std::function<Task<T>()> fetch,
                           std::function<void(AppState&, T&)> apply, Update onError) {
    const auto ticket = request.next();
    std::optional<T> result;
    bool failed = false;
    try {
        result.emplace(co_await fetch());
    } catch (const std::exception&) {
        failed = true;
    }
    if (!ticket.current()) co_return;
    if (failed) {
        if (onError) set(onError);
        co_return;
    }
    set([&](AppState& state) { apply(state, *result); });
}

}  // namespace zuno
