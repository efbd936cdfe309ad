#pragma once

// Owners of tasks that nobody awaits. A TaskScope runs fire-and-forget tasks and destroys the
// ones still running when the scope goes away, so an owner that disappears (a screen, a
// repository in a test) stops what it started. detach() hands a task to the process-wide scope,
// which lives until the process ends. A task that ends with an exception is reported through
// the failure reporter: nothing that is not awaited may fail silently.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/task.h"

namespace zuno {

class TaskScope {
public:
    TaskScope() = default;
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;
    ~TaskScope();

    // Starts `task` at once; `what` names it in a failure report.
    void spawn(Task<void> task, std::string what);
    // Destroys every task still running.
    void cancelAll();
    std::size_t running() const noexcept { return running_.size(); }

private:
    using Run = detail::TaskRunner<void>;
    std::unordered_map<Run*, std::unique_ptr<Run>> running_;
};

void detach(Task<void> task, std::string what);

// Receives the description and the message of a detached task's unexpected failure. The default
// writes a GLib warning. Returns the previous reporter.
using FailureReporter = std::function<void(const std::string& what, const std::string& message)>;
FailureReporter setFailureReporter(FailureReporter reporter);

}  // namespace zuno
