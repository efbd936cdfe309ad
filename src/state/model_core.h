#pragma once

// ModelCore: the state of the application model and the few mechanisms every action uses.
// set() is the only way the state changes: it tells the listeners which slices really changed
// (nothing at all when none did), once per loop turn however many changes the turn made, and
// hands each real change to the model's reaction. mutate() runs a writing action with `busy`
// set; load() applies a fetched value only while its request is the latest. Main loop only.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/event_loop.h"
#include "base/listener_list.h"
#include "base/task.h"
#include "base/task_scope.h"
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

    explicit ModelCore(AppState initial = {});
    ModelCore(const ModelCore&) = delete;
    ModelCore& operator=(const ModelCore&) = delete;

    const AppState& state() const noexcept { return state_; }

    unsigned long long addListener(Listener listener);
    void removeListener(unsigned long long id);
    // The model's one reaction to its own changes (replaces any earlier one).
    void setReaction(Reaction reaction) { reaction_ = std::move(reaction); }

    // Runs `update` on the state, brings the derived views up to date and, when a slice now
    // differs, schedules the listeners and runs the reaction. Returns the slices that changed.
    SliceMask set(const Update& update);
    // Tells the listeners that `slices` must be drawn again although their values did not
    // change (a new interface language changes every text).
    void redraw(SliceMask slices);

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

    AppState state_;
    Reaction reaction_;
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
