#pragma once

// WorkerThread: one thread of its own that runs jobs one after another, in the order they were
// handed over, and gives each result back to the main loop. Used for long synchronous work
// (bulk database writes) that would otherwise hold the loop. A job must not touch main-loop
// state; it owns what it was given. Its result or exception reaches the awaiting task on a
// later loop turn. When the awaiting task is destroyed first, the job still runs to its end
// (its result is dropped). Destroying the worker finishes the queued jobs, then joins.

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/task.h"

namespace zuno {

namespace detail {

// What the worker hands back: set once by the worker, read on the main loop.
struct HandoffBase {
    std::exception_ptr error;
    bool delivered = false;  // main loop only
    std::coroutine_handle<> waiter;  // main loop only
};

template <typename T>
struct Handoff : HandoffBase {
    std::optional<T> value;
};

template <>
struct Handoff<void> : HandoffBase {};

// Posts `state` to the main loop, where it resumes its waiter (if it still has one).
void deliverToLoop(std::shared_ptr<HandoffBase> state);

class HandoffAwaiter {
public:
    explicit HandoffAwaiter(std::shared_ptr<HandoffBase> state) : state_(std::move(state)) {}
    HandoffAwaiter(const HandoffAwaiter&) = delete;
    HandoffAwaiter& operator=(const HandoffAwaiter&) = delete;
    ~HandoffAwaiter() { state_->waiter = {}; }
    bool await_ready() const noexcept { return state_->delivered; }
    bool await_suspend(std::coroutine_handle<> handle) noexcept {
        if (state_->delivered) return false;
        state_->waiter = handle;
        return true;
    }
    void await_resume() noexcept { state_->waiter = {}; }

private:
    std::shared_ptr<HandoffBase> state_;
};

}  // namespace detail

class WorkerThread {
public:
    WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();

    // Runs `job` (a callable without arguments) on the worker; the task completes on the main
    // loop with the job's result or exception. The job is queued when the task is first awaited.
    template <typename Job, typename Result = std::invoke_result_t<Job&>>
    Task<Result> run(Job job) {
        auto state = std::make_shared<detail::Handoff<Result>>();
        post([state, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    job();
                } else {
                    state->value.emplace(job());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            detail::deliverToLoop(state);
        });
        co_await detail::HandoffAwaiter(state);
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<Result>) co_return std::move(*state->value);
    }

    // Queues `job` behind the jobs handed over before it, with nobody waiting for its end: for
    // work the loop only starts (writing a buffer, deleting files). The job must not raise; a
    // later run() on the same worker finishes after it, which is how its caller waits for it.
    void post(std::function<void()> job);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the members above exist
};

}  // namespace zuno
