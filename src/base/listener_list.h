#pragma once

// ListenerList: the listeners of one kind of event. add() returns the function that removes
// exactly that listener; calling it after the list is gone is harmless. notify() calls the
// listeners registered when it starts, in the order they were added, and skips any removed
// meanwhile, so a listener may remove itself or others (whose owners may then be gone) and add
// new ones, which hear from the next notification on. Main loop only.

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zuno {

template <typename... Args>
class ListenerList {
public:
    using Listener = std::function<void(Args...)>;

    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    [[nodiscard]] std::function<void()> add(Listener listener) {
        const auto id = entries_->next++;
        entries_->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
        return [weak = std::weak_ptr<Entries>(entries_), id] {
            if (auto entries = weak.lock()) entries->listeners.erase(id);
        };
    }

    void notify(Args... args) const {
        each([&](const Listener& listener) { listener(args...); });
    }
    // Runs `call` with each listener in turn, as notify() would call it: for callers that guard
    // every call (a loop callback that no exception may leave).
    template <typename Call>
    void each(Call&& call) const {
        // Held for the whole run: a listener may destroy the list's owner.
        const auto entries = entries_;
        const std::vector<std::pair<unsigned long long, std::shared_ptr<Listener>>> current(
            entries->listeners.begin(), entries->listeners.end());
        for (const auto& [id, listener] : current) {
            if (entries->listeners.contains(id)) call(*listener);
        }
    }

    bool empty() const noexcept { return entries_->listeners.empty(); }

private:
    struct Entries {
        unsigned long long next = 1;
        std::map<unsigned long long, std::shared_ptr<Listener>> listeners;
    };

    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace zuno
