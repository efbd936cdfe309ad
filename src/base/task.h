#pragma once

// Task<T>: the asynchronous operation of the whole program. A task is lazy: it starts when it is
// awaited and resumes its awaiting caller when it finishes, with its value or its exception.
// Everything runs on the one GLib main loop; a task never hops threads.
//
// Ownership: the Task object owns the coroutine frame. Destroying a task that is suspended
// destroys its frame, and with it every awaiter it holds (timers, transfers, child tasks): that
// is how an abandoned operation stops its work. Parameters of coroutines are taken by value.

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zuno {

template <typename T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation = std::noop_coroutine();
    std::exception_ptr error;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            return handle.promise().continuation;
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;

    Task<T> get_return_object() noexcept;
    template <typename U>
    void return_value(U&& result) {
        value.emplace(std::forward<U>(result));
    }
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void take() const {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;

    Task() noexcept = default;
    explicit Task(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const noexcept { return static_cast<bool>(handle_); }
    bool done() const noexcept { return handle_ && handle_.done(); }

    struct Awaiter {
        std::coroutine_handle<promise_type> handle;
        bool await_ready() const noexcept { return !handle || handle.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
            handle.promise().continuation = caller;
            return handle;
        }
        T await_resume() { return handle.promise().take(); }
    };

    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }

    // For drivers that start a task themselves (detach, whenAll, runUntilComplete).
    std::coroutine_handle<promise_type> handle() const noexcept { return handle_; }

private:
    void reset() noexcept {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }

    std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}

// A bare coroutine that starts suspended and stays suspended at its end, so that the owner of
// its handle decides when it starts and when its frame goes away. Used by the task drivers.
struct Driver {
    struct promise_type {
        Driver get_return_object() noexcept {
            return Driver{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_always final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

// Starts (or joins) a task and waits for it to finish without taking its value or exception:
// drivers read the outcome from the promise afterwards.
template <typename Promise>
struct CompletionAwaiter {
    std::coroutine_handle<Promise> handle;
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        handle.promise().continuation = caller;
        return handle;
    }
    void await_resume() const noexcept {}
};

template <typename T>
CompletionAwaiter<TaskPromise<T>> completionOf(Task<T>& task) noexcept {
    return {task.handle()};
}

}  // namespace detail

// A task whose value is already known; handy for interface defaults and fakes.
template <typename T>
Task<std::decay_t<T>> readyTask(T value) {
    co_return value;
}
inline Task<void> readyTask() { co_return; }

}  // namespace zuno
