#pragma once

// The program's one event loop: GLib's default main context. This header is the only place
// outside base/ that needs to know about loop sources: timers, idle callbacks and the awaiters
// that suspend a task until the loop comes back to it. Everything here runs on the main loop.

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

#include "base/task.h"

namespace zuno {

// The loop priorities of our sources, chosen so that neither a busy socket nor a task that keeps
// yielding holds up the window or the tasks that wait. GTK resizes at G_PRIORITY_HIGH_IDLE + 10
// (110) and redraws at G_PRIORITY_HIGH_IDLE + 20 (120); GLib dispatches only the most urgent
// of the ready sources in each turn of the loop, so a source that is always ready starves every
// source of a lower priority, and none of its own.
namespace loopPriority {
// Timers and sleeps (G_PRIORITY_DEFAULT): due at a time, so they cannot flood the loop.
inline constexpr int timer = 0;
// A waiting task that is woken (an event set, a transfer done): right after a redraw and before
// any I/O, so a finished wait never waits behind a socket that keeps having data.
inline constexpr int resume = 130;
// Socket watches and the transport's own timer, and yieldToLoop (G_PRIORITY_DEFAULT_IDLE):
// below the window and the woken tasks, level with ordinary idle work, so a transfer at full
// speed and a task that keeps yielding take turns with each other and with everything else.
inline constexpr int background = 200;
}  // namespace loopPriority

// A callback scheduled on the loop. Destroying (or resetting) the handle removes the source, so
// a destroyed timer never fires. Move-only.
class Timer {
public:
    Timer() noexcept = default;
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    // Runs `callback` once after `ms` milliseconds (0: on the next loop turn).
    static Timer once(long long ms, std::function<void()> callback);
    // Runs `callback` every `ms` milliseconds until the handle goes away.
    static Timer every(long long ms, std::function<void()> callback);

    bool pending() const noexcept;
    void cancel() noexcept;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Suspends the awaiting task for `ms` milliseconds of real time (a timer), or with 0 until the
// loop has run one turn of everything else that is ready, I/O included. Destroying the
// suspended task removes the source.
class SleepAwaiter {
public:
    explicit SleepAwaiter(long long ms) noexcept : ms_(ms) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter();
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

private:
    long long ms_;
    unsigned sourceId_ = 0;
    std::coroutine_handle<> handle_;
};

inline SleepAwaiter sleepFor(long long ms) { return SleepAwaiter(ms); }
// Lets the loop run one turn before the task continues.
inline SleepAwaiter yieldToLoop() { return SleepAwaiter(0); }

// Resumes one suspended coroutine from the loop (at loopPriority::resume) rather than from
// inside whatever code completed the wait; removes its pending callback when destroyed first.
class LoopResumer {
public:
    LoopResumer() noexcept = default;
    LoopResumer(const LoopResumer&) = delete;
    LoopResumer& operator=(const LoopResumer&) = delete;
    ~LoopResumer();
    void schedule(std::coroutine_handle<> handle);
    bool scheduled() const noexcept { return sourceId_ != 0; }

private:
    unsigned sourceId_ = 0;
    std::coroutine_handle<> handle_;
};

// A one-shot event that any number of tasks can await. Once set it stays set; waiters resume on
// a later loop turn, in the order they started waiting. Callbacks run synchronously in set().
// Destroying an event that tasks still wait for resumes them with AwaitError.
class Event {
public:
    class Subscription;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    void set();
    bool isSet() const noexcept { return set_; }
    // Calls `callback` when the event is set (at once if it already is). The callback stays
    // until then: for a wait that may end another way, use subscribe().
    void onSet(std::function<void()> callback);
    // Like onSet, but the callback is removed when the returned subscription goes away first.
    [[nodiscard]] Subscription subscribe(std::function<void()> callback);
    // Callbacks that wait for the event (from onSet and from live subscriptions).
    std::size_t callbackCount() const noexcept { return callbacks_.size(); }

    // Keeps one callback registered; it lives where subscribe() returned it and cannot move.
    class Subscription {
    public:
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

    private:
        friend class Event;
        Subscription(Event& event, std::function<void()> callback);
        Event* event_;  // null once the callback has run or the event has gone
    };

    class Awaiter {
    public:
        explicit Awaiter(Event& event) noexcept : event_(&event) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter();
        bool await_ready() const noexcept { return event_->set_; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const;

    private:
        friend class Event;
        Event* event_;
        LoopResumer resumer_;
        std::coroutine_handle<> handle_;
        bool waiting_ = false;
        bool abandoned_ = false;  // the event went away while this waited
    };

    Awaiter wait() noexcept { return Awaiter(*this); }

private:
    struct Callback {
        std::function<void()> run;
        Subscription* owner = nullptr;  // null for onSet
    };

    bool set_ = false;
    std::vector<Awaiter*> waiters_;
    std::vector<Callback> callbacks_;
};

namespace detail {
void runLoopUntil(const std::function<bool()>& finished);
}

// Runs the main loop until `task` has finished and returns its value (or rethrows). For the
// command-line tool and tests: the program itself never blocks on a task.
template <typename T>
T runUntilComplete(Task<T> task) {
    detail::TaskRunner<T> runner(std::move(task));
    runner.start({});
    detail::runLoopUntil([&] { return runner.finished(); });
    return runner.take();
}

}  // namespace zuno
