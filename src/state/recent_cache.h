#pragma once

// RecentCache: a small map that keeps only its most recently stored entries; storing an entry
// again makes it the newest. For the detail page's people and related rows.

#include <cstddef>
#include <list>
#include <string>
#include <utility>

namespace zuno {

template <typename V>
class RecentCache {
public:
    explicit RecentCache(std::size_t capacity) : capacity_(capacity) {}

    void put(const std::string& key, V value) {
        erase(key);
        entries_.emplace_front(key, std::move(value));
        while (entries_.size() > capacity_) entries_.pop_back();
    }
    // Null when the key is not held. Looking up does not change the order.
    const V* find(const std::string& key) const {
        for (const auto& [k, v] : entries_) {
            if (k == key) return &v;
        }
        return nullptr;
    }
    std::size_t size() const noexcept { return entries_.size(); }

private:
    void erase(const std::string& key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == key) {
                entries_.erase(it);
                return;
            }
        }
    }

    std::size_t capacity_;
    std::list<std::pair<std::string, V>> entries_;  // newest first
};

}  // namespace zuno
