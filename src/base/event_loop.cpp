/*
 * Runs timers, sleeps and one-shot events as sources on GLib's default main context, at the
 * priorities checked below. Code that waits leaves a source id behind; the source's callback
 * clears that id before running user code or resuming a coroutine, and destructors remove a source
 * whose id is still set. An event does not resume its waiters itself: each awaiter carries a
 * resumer that queues an idle source, so the coroutine continues on a later turn. Event callbacks,
 * by contrast, run inside the call that sets the event.
 */
#include "base/event_loop.h"

#include <algorithm>

#include <glib.h>

namespace zuno {

// The header spells these priorities as plain numbers; a mismatch with GLib's macros stops the
// build. The resume value, for instance, is 100 + 30 = 130.
static_assert(loopPriority::timer == G_PRIORITY_DEFAULT);
static_assert(loopPriority::resume == G_PRIORITY_HIGH_IDLE + 30);
static_assert(loopPriority::background == G_PRIORITY_DEFAULT_IDLE);

// Shared by the handle and the GLib source. A sourceId of 0 means nothing is scheduled, which is
// what pending() and cancel() test.
struct Timer::State {
    unsigned sourceId = 0;
    bool repeat = false;
    std::function<void()> callback;
};

namespace {

gboolean fireTimer(gpointer data) {
    // The state is kept alive by the source (see Timer::once); the callback may drop the handle.
    auto state = *static_cast<std::shared_ptr<Timer::State>*>(data);
    // Cleared before the callback, so inside it a one-shot timer is no longer pending and cancel()
    // does not try to remove the source being dispatched.
    if (!state->repeat) state->sourceId = 0;
    auto callback = state->callback;  // a copy: the callback may reset the handle
    callback();
    // A repeating callback that cancels its own timer leaves sourceId at 0, which ends the source
    // here.
    return state->repeat && state->sourceId != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// GLib calls this when the source is destroyed, by either route: a G_SOURCE_REMOVE return or
// g_source_remove. It releases only the source's share of the state.
void dropState(gpointer data) { delete static_cast<std::shared_ptr<Timer::State>*>(data); }

void startTimer(long long ms, bool repeat, std::function<void()> callback,
                std::shared_ptr<Timer::State>& out) {
    out = std::make_shared<Timer::State>();
    out->repeat = repeat;
    out->callback = std::move(callback);
    auto* holder = new std::shared_ptr<Timer::State>(out);
    auto interval = static_cast<guint>(std::max(0LL, ms));
    out->sourceId = g_timeout_add_full(loopPriority::timer, interval, fireTimer, holder, dropState);
}

}  // namespace

Timer::Timer(Timer&& other) noexcept : state_(std::move(other.state_)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        // Without this the old source would keep firing with no handle left to stop it.
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

Timer::~Timer() { cancel(); }

bool Timer::pending() const noexcept { return state_ && state_->sourceId != 0; }

void Timer::cancel() noexcept {
    if (state_ && state_->sourceId != 0) {
        g_source_remove(state_->sourceId);
        state_->sourceId = 0;
    }
    state_.reset();
}

Timer Timer::once(long long ms, std::function<void()> callback) {
    Timer timer;
    startTimer(ms, false, std::move(callback), timer.state_);
    return timer;
}

Timer Timer::every(long long ms, std::function<void()> callback) {
    Timer timer;
    startTimer(ms, true, std::move(callback), timer.state_);
    return timer;
}

// --- SleepAwaiter ---------------------------------------------------------------------------

SleepAwaiter::~SleepAwaiter() {
    // The source holds a bare pointer to this awaiter, so it must not outlive it.
    if (sourceId_ != 0) g_source_remove(sourceId_);
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    auto fire = [](gpointer data) -> gboolean {
        auto* self = static_cast<SleepAwaiter*>(data);
        // Resuming may destroy the awaiter, so the id is cleared first and self is not touched
        // afterwards.
        self->sourceId_ = 0;
        self->handle_.resume();
        return G_SOURCE_REMOVE;
    };
    auto interval = static_cast<guint>(std::max(0LL, ms_));
    // Zero or a negative time becomes an idle source at priority 200, behind more urgent ready
    // sources; 5 becomes a 5 ms timer at priority 0.
    sourceId_ = interval == 0 ? g_idle_add_full(loopPriority::background, fire, this, nullptr)
                              : g_timeout_add_full(loopPriority::timer, interval, fire, this, nullptr);
}

// --- LoopResumer ----------------------------------------------------------------------------

LoopResumer::~LoopResumer() {
    if (sourceId_ != 0) g_source_remove(sourceId_);
}

void LoopResumer::schedule(std::coroutine_handle<> handle) {
    // A second call before the first has fired is ignored, and the first handle stays.
    if (sourceId_ != 0) return;
    handle_ = handle;
    sourceId_ = g_idle_add_full(
        loopPriority::resume,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<LoopResumer*>(data);
            self->sourceId_ = 0;
            self->handle_.resume();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

// --- Event ----------------------------------------------------------------------------------

Event::~Event() {
    for (auto* waiter : waiters_) {
        // Cleared so that the awaiter's destructor does not reach into this event's list after it
        // has gone.
        waiter->waiting_ = false;
        waiter->abandoned_ = true;
        waiter->resumer_.schedule(waiter->handle_);
    }
    for (auto& callback : callbacks_) {
        if (callback.owner != nullptr) callback.owner->event_ = nullptr;
    }
}

void Event::set() {
    if (set_) return;
    // Set before any callback runs: a nested set() returns at once, and a nested onSet() runs its
    // callback immediately.
    set_ = true;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto* waiter : waiters) {
        waiter->waiting_ = false;
        waiter->resumer_.schedule(waiter->handle_);
    }
    // The callbacks may destroy this event: nothing of it is used once they start.
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    // Every subscription is detached before the first callback, since a callback may destroy the
    // event that their destructors would otherwise use.
    for (auto& callback : callbacks) {
        if (callback.owner != nullptr) callback.owner->event_ = nullptr;
    }
    for (auto& callback : callbacks) callback.run();
}

void Event::onSet(std::function<void()> callback) {
    if (set_) {
        callback();
        return;
    }
    callbacks_.push_back({std::move(callback), nullptr});
}

Event::Subscription Event::subscribe(std::function<void()> callback) {
    return Subscription(*this, std::move(callback));
}

Event::Subscription::Subscription(Event& event, std::function<void()> callback) : event_(nullptr) {
    if (event.set_) {
        // event_ stays null on this path, so the destructor has nothing to unregister.
        callback();
        return;
    }
    event.callbacks_.push_back({std::move(callback), this});
    event_ = &event;
}

Event::Subscription::~Subscription() {
    if (event_ != nullptr) {
        // Matching is by owner address; onSet entries have a null owner and are never removed
        // here.
        std::erase_if(event_->callbacks_, [this](const Callback& callback) { return callback.owner == this; });
    }
}

Event::Awaiter::~Awaiter() {
    // Reached when a task is destroyed while still suspended; set() would otherwise use a dangling
    // pointer.
    if (waiting_) std::erase(event_->waiters_, this);
}

void Event::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    waiting_ = true;
    event_->waiters_.push_back(this);
}

void Event::Awaiter::await_resume() const {
    if (abandoned_) throw AwaitError("Awaited an event that was destroyed");
}

namespace detail {

void runLoopUntil(const std::function<bool()>& finished) {
    // TRUE lets each iteration block until a source is ready, so the condition is tested again
    // only after a turn of the loop.
    auto* context = g_main_context_default();
    while (!finished()) g_main_context_iteration(context, TRUE);
}

}  // namespace detail

}  // namespace zuno
