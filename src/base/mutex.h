#pragma once

// Mutex and KeyedMutex: queues of asynchronous operations that must not overlap. Each action
// starts only after the previous one has finished, in the order withLock was called (not the
// order the returned tasks are awaited), and a failing action never blocks the next one. Its
// failure reaches its own caller. Runs on the main loop.

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "base/event_loop.h"
#include "base/task.h"

namespace zuno {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // `action` is a callable returning Task<R>; the result is the action's result.
    template <typename Action>
    auto withLock(Action action) -> std::invoke_result_t<Action&> {
        auto previous = std::exchange(tail_, std::make_shared<Event>());
        return run(previous, Turn(tail_, previous), std::move(action));
    }

private:
    // Marks the end of one queued operation. When an operation is dropped before its turn came,
    // its successor still waits for the predecessor, so order is kept.
    class Turn {
    public:
        Turn(std::shared_ptr<Event> mine, std::shared_ptr<Event> previous)
            : mine_(std::move(mine)), previous_(std::move(previous)) {}
        Turn(Turn&& other) noexcept
            : mine_(std::move(other.mine_)), previous_(std::move(other.previous_)), began_(other.began_) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (!mine_) return;
            if (began_ || !previous_) {
                mine_->set();
            } else {
                previous_->onSet([mine = mine_] { mine->set(); });
            }
        }
        void begin() noexcept { began_ = true; }

    private:
        std::shared_ptr<Event> mine_;
        std::shared_ptr<Event> previous_;
        bool began_ = false;
    };

    template <typename Action, typename Result = std::invoke_result_t<Action&>>
    static Result run(std::shared_ptr<Event> previous, Turn turn, Action action) {
        // A local, so that the next operation is released when this body ends rather than when
        // the caller gets round to destroying the finished task.
        Turn current = std::move(turn);
        if (previous) co_await previous->wait();
        current.begin();
        co_return co_await action();
    }

    std::shared_ptr<Event> tail_;
};

class KeyedMutex {
public:
    template <typename Action>
    auto withLock(const std::string& key, Action action) {
        return mutexes_[key].withLock(std::move(action));  // mutexes are never removed
    }

private:
    std::map<std::string, Mutex> mutexes_;
};

}  // namespace zuno
