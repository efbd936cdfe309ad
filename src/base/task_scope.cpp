/*
 * Runs tasks nobody awaits and reports the exceptions they end with. The scope's map owns each
 * runner until its completion callback takes it out, or until cancelAll() or the destructor
 * destroys it unfinished.
 */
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
    // An empty reporter drops the failure.
    if (reporter()) reporter()(what, message);
}

}  // namespace

TaskScope::~TaskScope() { cancelAll(); }

void TaskScope::spawn(Task<void> task, std::string what) {
    auto owned = std::make_unique<Run>(std::move(task));
    auto* run = owned.get();
    // Stored before start(), so the callback finds its entry even if it runs inside that call.
    running_.emplace(run, std::move(owned));
    run->start([this, run, what = std::move(what)] {
        auto finished = running_.extract(run);  // the task goes when this callback ends
        try {
            run->take();
        } catch (...) {
            report(what, std::current_exception());
        }
    });
}

void TaskScope::cancelAll() {
    // Emptied first, so destructors that reach back into the scope meet an empty map, not one
    // being torn down.
    auto running = std::move(running_);
    running_.clear();
    running.clear();
}

void detach(Task<void> task, std::string what) {
    static auto* scope = new TaskScope();  // lives until the process ends
    scope->spawn(std::move(task), std::move(what));
}

FailureReporter setFailureReporter(FailureReporter next) {
    return std::exchange(reporter(), std::move(next));
}

}  // namespace zuno
