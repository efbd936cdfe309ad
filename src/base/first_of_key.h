#pragma once

// FirstOfKey: keeps the first element of each key while a list is being built, telling whether
// an element's key is new. Open addressing over element positions, so the keys stay inside the
// elements and a list of 100 000 titles costs one flat table instead of a node per title. Each
// slot keeps part of its key's hash next to the position, so a new key rarely has to look at an
// earlier element. `keyAt(position)` reads the key of an element taken earlier; positions are
// below 2^32 - 1. The table grows when more elements come than were expected.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace zuno {

template <typename KeyAt>
class FirstOfKey {
public:
    FirstOfKey(std::size_t expected, KeyAt keyAt) : keyAt_(std::move(keyAt)) { resize(expected); }

    // True when no element taken so far had this key; the element at `position` is then taken.
    bool take(std::string_view key, std::uint32_t position) {
        if ((taken_ + 1) * 2 > slots_.size()) rehash();
        const std::size_t hash = std::hash<std::string_view>()(key);
        std::size_t index = hash & mask_;
        for (; slots_[index] != empty; index = (index + 1) & mask_) {
            if (tagOf(slots_[index]) == tagOf(hash) && keyAt_(positionOf(slots_[index])) == key) return false;
        }
        slots_[index] = slot(hash, position);
        ++taken_;
        return true;
    }

private:
    static constexpr std::uint64_t empty = UINT64_MAX;

    static std::uint64_t slot(std::size_t hash, std::uint32_t position) {
        return (static_cast<std::uint64_t>(tagOf(hash)) << 32) | position;
    }
    static std::uint32_t tagOf(std::uint64_t hashOrSlot) { return static_cast<std::uint32_t>(hashOrSlot >> 32); }
    static std::uint32_t positionOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

    void resize(std::size_t expected) {
        slots_.assign(std::bit_ceil(std::max<std::size_t>(16, expected * 2)), empty);
        mask_ = slots_.size() - 1;
    }

    void rehash() {
        std::vector<std::uint64_t> old = std::move(slots_);
        resize(old.size());
        for (const std::uint64_t taken : old) {
            if (taken == empty) continue;
            std::size_t index = std::hash<std::string_view>()(keyAt_(positionOf(taken))) & mask_;
            while (slots_[index] != empty) index = (index + 1) & mask_;
            slots_[index] = taken;
        }
    }

    KeyAt keyAt_;
    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    std::size_t taken_ = 0;
};

}  // namespace zuno
