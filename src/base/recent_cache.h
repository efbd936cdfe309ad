#pragma once

// RecentCache: a small map that keeps only its most recently stored or used entries; storing
// an entry again, or using it, makes it the newest. For the answers a screen asks for again
// (people and related rows, people searches, filmographies). Not thread-safe.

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
    // Like find, and the entry found becomes the newest.
    const V* use(const std::string& key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != key) continue;
            entries_.splice(entries_.begin(), entries_, it);
            return &entries_.front().second;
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
