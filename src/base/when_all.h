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

struct JoinState {
    std::size_t remaining = 0;
    Event allDone;
    std::vector<detail::Driver> drivers;
    ~JoinState() {
        for (auto& driver : drivers) driver.handle.destroy();
    }
};

template <typename T>
Driver joinOne(Task<T>& task, JoinState& state) {
    co_await completionOf(task);
    if (--state.remaining == 0) state.allDone.set();
}

template <typename T>
using JoinValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
JoinValue<T> takeJoined(Task<T>& task) {
    if constexpr (std::is_void_v<T>) {
        task.handle().promise().take();
        return {};
    } else {
        return task.handle().promise().take();
    }
}

template <typename T>
void startJoin(std::vector<Task<T>>& tasks, JoinState& state) {
    state.remaining = tasks.size();
    for (auto& task : tasks) state.drivers.push_back(joinOne(task, state));
    for (auto& driver : state.drivers) driver.handle.resume();
}

}  // namespace detail

template <typename T>
Task<std::vector<detail::JoinValue<T>>> whenAll(std::vector<Task<T>> tasks) {
    std::vector<detail::JoinValue<T>> values;
    if (tasks.empty()) co_return values;
    auto state = std::make_unique<detail::JoinState>();
    detail::startJoin(tasks, *state);
    co_await state->allDone.wait();
    state.reset();
    values.reserve(tasks.size());
    for (auto& task : tasks) values.push_back(detail::takeJoined(task));
    co_return values;
}

template <typename A, typename B>
Task<std::tuple<detail::JoinValue<A>, detail::JoinValue<B>>> whenAll(Task<A> first, Task<B> second) {
    auto state = std::make_unique<detail::JoinState>();
    state->remaining = 2;
    state->drivers.push_back(detail::joinOne(first, *state));
    state->drivers.push_back(detail::joinOne(second, *state));
    for (auto& driver : state->drivers) driver.handle.resume();
    co_await state->allDone.wait();
    state.reset();
    auto a = detail::takeJoined(first);
    auto b = detail::takeJoined(second);
    co_return std::tuple{std::move(a), std::move(b)};
}

}  // namespace zuno
