/*
 * Compares each scroll offset with an anchor that follows the furthest point reached in the
 * current direction, so only a continued move back or forth changes the header.
 */
#include "state/browse_header_rules.h"

#include <algorithm>

namespace zuno {

HeaderScroll BrowseHeaderRules::next(HeaderScroll state, double offset, double room) {
    if (offset <= topZone) return {false, offset};
    if (state.hidden) {
        const double anchor = std::max(state.anchor, offset);
        // With anchor 200, offset 193 keeps the header hidden; 192 shows it and becomes the
        // anchor.
        if (anchor - offset >= showAfter) return {false, offset};
        return {true, anchor};
    }
    const double anchor = std::min(state.anchor, offset);
    if (offset - anchor >= hideAfter && room > hideAfter) return {true, offset};
    return {false, anchor};
}

}  // namespace zuno
