#pragma once

// whenAll: runs several tasks at the same time on the loop and completes when every one of them
// has finished. The values come back in the order of the tasks; if any task failed, the first
// failure (in task order) is raised once all have finished. Destroying the waiting task destroys
// the ones still running.

#include <memory>
#include <tuple>
#include <variant>
#include <vector>

#include "base/event_loop.h"
#include "base/task.h"

namespace zuno {

namespace detail {

template <typename T>
using JoinValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
JoinValue<T> takeJoined(TaskRunner<T>& runner) {
    if constexpr (std::is_void_v<T>) {
        runner.take();
        return {};
    } else {
        return runner.take();
    }
}

}  // namespace detail

template <typename T>
Task<std::vector<detail::JoinValue<T>>> whenAll(std::vector<Task<T>> tasks) {
    std::vector<detail::JoinValue<T>> values;
    if (tasks.empty()) co_return values;
    Event allDone;  // declared before the runners that set it
    std::size_t remaining = tasks.size();
    std::vector<std::unique_ptr<detail::TaskRunner<T>>> runners;
    runners.reserve(tasks.size());
    for (auto& task : tasks) runners.push_back(std::make_unique<detail::TaskRunner<T>>(std::move(task)));
    for (auto& runner : runners) {
        runner->start([&] {
            if (--remaining == 0) allDone.set();
        });
    }
    co_await allDone.wait();
    values.reserve(runners.size());
    for (auto& runner : runners) values.push_back(detail::takeJoined(*runner));
    co_return values;
}

template <typename A, typename B>
Task<std::tuple<detail::JoinValue<A>, detail::JoinValue<B>>> whenAll(Task<A> first, Task<B> second) {
    Event allDone;
    int remaining = 2;
    auto countDown = [&] {
        if (--remaining == 0) allDone.set();
    };
    detail::TaskRunner<A> runA(std::move(first));
    detail::TaskRunner<B> runB(std::move(second));
    runA.start(countDown);
    runB.start(countDown);
    co_await allDone.wait();
    auto a = detail::takeJoined(runA);
    auto b = detail::takeJoined(runB);
    co_return std::tuple{std::move(a), std::move(b)};
}

}  // namespace zuno
