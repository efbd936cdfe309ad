#include "base/task_scope.h"

#include <exception>

#include <glib.h>

namespace zuno {

namespace {

FailureReporter& reporter() {
    static FailureReporter current = [](const std::string& what, const std::string& message) {
        g_warning("%s failed: %s", what.c_str(), message.c_str());
    };
    return current;
}

void report(const std::string& what, std::exception_ptr error) {
    std::string message = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (reporter()) reporter()(what, message);
}

// Runs one spawned task and removes itself from its scope when the task has finished.
struct ScopedRun {
    struct promise_type {
        std::unordered_set<void*>* running = nullptr;

        ScopedRun get_return_object() noexcept {
            return ScopedRun{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        auto final_suspend() noexcept {
            struct Finish {
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<promise_type> handle) const noexcept {
                    handle.promise().running->erase(handle.address());
                    handle.destroy();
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

ScopedRun runScoped(Task<void> task, std::string what) {
    co_await detail::completionOf(task);
    if (task.handle().promise().error) report(what, task.handle().promise().error);
}

}  // namespace

TaskScope::~TaskScope() { cancelAll(); }

void TaskScope::spawn(Task<void> task, std::string what) {
    auto run = runScoped(std::move(task), std::move(what));
    run.handle.promise().running = &running_;
    running_.insert(run.handle.address());
    run.handle.resume();
}

void TaskScope::cancelAll() {
    auto running = std::move(running_);
    running_.clear();
    for (void* address : running) std::coroutine_handle<>::from_address(address).destroy();
}

void detach(Task<void> task, std::string what) {
    static auto* scope = new TaskScope();  // lives until the process ends
    scope->spawn(std::move(task), std::move(what));
}

FailureReporter setFailureReporter(FailureReporter next) {
    return std::exchange(reporter(), std::move(next));
}

}  // namespace zuno
