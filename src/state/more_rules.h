#pragma once

// Which actions of a bar fit in the room it has, and which go into its "more" menu. Pinned
// actions are always shown. Pure functions.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace zuno {

template <typename T>
struct MoreSplit {
    std::vector<T> visible;   // shown on the bar, in the order given
    std::vector<T> overflow;  // put into the "more" menu, in the order given
};

class MoreRules {
public:
    // `maxVisible` is the number of slots on the bar, pinned actions included. When not every
    // unpinned action fits, one slot goes to the "more" button, unless exactly one action would
    // be left over: then that action takes the button's place.
    template <typename T>
    static MoreSplit<T> split(const std::function<bool(const T&)>& isPinned, int maxVisible,
                              const std::vector<T>& items) {
        const long long total = static_cast<long long>(items.size());
        long long unpinned = 0;
        for (const auto& item : items) unpinned += isPinned(item) ? 0 : 1;
        const long long slots = std::clamp<long long>(maxVisible + unpinned - total, 0, total);
        long long shown = unpinned;
        if (slots < unpinned) shown = std::clamp<long long>(slots - 1, 0, unpinned);
        if (unpinned == shown + 1) shown = unpinned;

        MoreSplit<T> split;
        long long taken = 0;
        for (const auto& item : items) {
            if (isPinned(item)) {
                split.visible.push_back(item);
            } else if (taken < shown) {
                split.visible.push_back(item);
                ++taken;
            } else {
                split.overflow.push_back(item);
            }
        }
        return split;
    }
};

}  // namespace zuno
