#pragma once

// Tells listeners which parts of the database changed. Notifications made during one loop turn
// are delivered together on the next, once, as the union of their stores, so listeners never
// run inside a writer's transaction. Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/event_loop.h"
#include "base/listener_list.h"

namespace zuno {

// The parts of the database whose changes are reported.
enum class Store { playlists, categories, items, progress, favorites, programmes, guideStatus, meta, downloads };

class ChangeBus {
public:
    using Listener = std::function<void(const std::set<Store>&)>;

    ChangeBus() = default;
    ChangeBus(const ChangeBus&) = delete;
    ChangeBus& operator=(const ChangeBus&) = delete;

    // Returns the function that removes exactly this listener (harmless after the bus is gone).
    std::function<void()> subscribe(Listener listener);
    // Writers call this after their write has been committed.
    void notify(std::set<Store> stores);

private:
    void deliver();

    ListenerList<const std::set<Store>&> listeners_;
    // None when nothing is pending.
    std::optional<std::set<Store>> pending_;
    Timer delivery_;
};

}  // namespace zuno
