#include "data/storage/change_bus.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <glib.h>

namespace zuno {

std::function<void()> ChangeBus::subscribe(Listener listener) { return listeners_.add(std::move(listener)); }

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
    listeners_.each([&](const Listener& listener) {
        try {
            listener(stores);
        } catch (const std::exception& error) {
            // This runs from a loop callback that no exception may leave; one failing listener
            // must not keep the others from hearing of the change.
            g_warning("A change listener failed: %s", error.what());
        }
    });
}

}  // namespace zuno
