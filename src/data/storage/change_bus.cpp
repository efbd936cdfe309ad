#include "data/storage/change_bus.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <glib.h>

namespace zuno {

std::function<void()> ChangeBus::subscribe(Listener listener) {
    auto id = listeners_->nextId++;
    listeners_->subscriptions.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return [weak = std::weak_ptr<Listeners>(listeners_), id] {
        auto listeners = weak.lock();
        if (!listeners) return;
        std::erase_if(listeners->subscriptions, [id](const Subscription& entry) { return entry.id == id; });
    };
}

void ChangeBus::notify(std::set<Store> stores) {
    if (!pending_) {
        pending_.emplace();
        delivery_ = Timer::once(0, [this] { deliver(); });
    }
    pending_->merge(stores);
}

void ChangeBus::deliver() {
    auto stores = std::move(*pending_);
    pending_.reset();
    // A copy: listeners added or removed during this delivery do not change who hears of it.
    auto subscriptions = listeners_->subscriptions;
    for (const auto& entry : subscriptions) {
        try {
            (*entry.listener)(stores);
        } catch (const std::exception& error) {
            // This runs from a loop callback that no exception may leave; one failing listener
            // must not keep the others from hearing of the change.
            g_warning("A change listener failed: %s", error.what());
        }
    }
}

}  // namespace zuno
