#pragma once

// Task<T>: the asynchronous operation of the whole program. A task is lazy: it starts when it is
// awaited and resumes its awaiting caller when it finishes, with its value or its exception.
// Everything runs on the one GLib main loop; a task never hops threads.
//
// Ownership: the Task object owns the coroutine frame. Destroying a task that is suspended
// destroys its frame, and with it every awaiter it holds (timers, transfers, child tasks): that
// is how an abandoned operation stops its work. Parameters of coroutines are taken by value.
//
// A task has one outcome and one awaiting caller. Awaiting an empty task, a task that another
// caller is already awaiting, or a task whose outcome was already taken raises AwaitError at the
// caller that did so.

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zuno {

// An await that can never complete: a fault in the program, not in what it was working on.
class AwaitError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

template <typename T = void>
class Task;

namespace detail {

inline constexpr const char* emptyTaskText = "Awaited an empty task";
inline constexpr const char* awaitedTwiceText = "Awaited a task that another caller is already awaiting";
inline constexpr const char* takenText = "Awaited a task whose result was already taken";

struct TaskPromiseBase {
    std::coroutine_handle<> continuation = std::noop_coroutine();
    std::exception_ptr error;
    bool started = false;  // someone awaits (or awaited) the task
    bool taken = false;    // its outcome went to that caller

    // Claims the outcome for one caller: a second claim is refused.
    void claim() {
        if (taken) throw AwaitError(takenText);
        taken = true;
    }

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
        claim();
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void take() {
        claim();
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

    class Awaiter {
    public:
        explicit Awaiter(std::coroutine_handle<promise_type> handle) noexcept : handle_(handle) {}
        bool await_ready() const noexcept { return !handle_ || handle_.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
            auto& promise = handle_.promise();
            if (promise.started) {
                refused_ = true;  // the other caller keeps the task; this one hears why at once
                return caller;
            }
            promise.started = true;
            promise.continuation = caller;
            return handle_;
        }
        T await_resume() {
            if (!handle_) throw AwaitError(detail::emptyTaskText);
            if (refused_) throw AwaitError(detail::awaitedTwiceText);
            return handle_.promise().take();
        }

    private:
        std::coroutine_handle<promise_type> handle_;
        bool refused_ = false;
    };

    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }

    // For detail::TaskRunner, which starts a task without awaiting it from a task.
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

// The coroutine behind a TaskRunner: it waits for the task and then calls the runner's callback
// from its final step, once its own frame has stopped, so the callback may destroy the runner.
struct RunnerDriver {
    struct promise_type {
        std::function<void()> onDone;

        RunnerDriver get_return_object() noexcept {
            return RunnerDriver{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        auto final_suspend() const noexcept {
            struct Finish {
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<promise_type> handle) const noexcept {
                    auto onDone = std::move(handle.promise().onDone);  // the call may free the frame
                    if (onDone) onDone();
                }
                void await_resume() const noexcept {}
            };
            return Finish{};
        }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

// Runs one task for a driver that is not itself a task awaiting it (a task scope, whenAll,
// raceCancel, runUntilComplete): start() begins the task and `onDone` is called once it has
// finished, its value or exception left for take(). The runner owns the task, and destroying the
// runner destroys a task that still runs first, so a finished driver is never resumed by it.
//
// `onDone` must not throw. It may destroy the runner, also when it runs inside start() (an empty
// or already finished task): start() touches nothing after it. take() gives the outcome once,
// and raises AwaitError for an empty task or one that another caller was already awaiting.
template <typename T>
class TaskRunner {
public:
    explicit TaskRunner(Task<T> task) noexcept : task_(std::move(task)) {}
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;
    ~TaskRunner() {
        task_ = Task<T>();  // before the driver, which the task would resume when it finishes
        if (driver_) driver_.destroy();
    }

    void start(std::function<void()> onDone) {
        driver_ = drive(*this).handle;
        driver_.promise().onDone = std::move(onDone);
        driver_.resume();
    }
    bool finished() const noexcept { return finished_; }
    T take() {
        if (!task_.valid()) throw AwaitError(emptyTaskText);
        if (refused_) throw AwaitError(awaitedTwiceText);
        return task_.handle().promise().take();
    }

private:
    // Waits for the task to finish without taking its outcome.
    struct Completion {
        TaskRunner& runner;
        bool await_ready() const noexcept {
            auto handle = runner.task_.handle();
            return !handle || handle.done();
        }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> driver) noexcept {
            auto& promise = runner.task_.handle().promise();
            if (promise.started) {
                runner.refused_ = true;
                return driver;
            }
            promise.started = true;
            promise.continuation = driver;
            return runner.task_.handle();
        }
        void await_resume() const noexcept {}
    };

    static RunnerDriver drive(TaskRunner& self) {
        co_await Completion{self};
        self.finished_ = true;
    }

    Task<T> task_;
    std::coroutine_handle<RunnerDriver::promise_type> driver_;
    bool finished_ = false;
    bool refused_ = false;
};

}  // namespace detail

// A task whose value is already known; handy for interface defaults and fakes.
template <typename T>
Task<std::decay_t<T>> readyTask(T value) {
    co_return value;
}
inline Task<void> readyTask() { co_return; }

}  // namespace zuno
