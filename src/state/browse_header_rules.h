#pragma once

// When the playlist browser hides its header while the list scrolls: it hides after scrolling
// down a little and comes back as soon as the user scrolls up a little. Pure functions.

namespace zuno {

struct HeaderScroll {
    bool hidden = false;
    double anchor = 0;  // the scroll offset from which the next change is measured

    bool operator==(const HeaderScroll&) const = default;
};

class BrowseHeaderRules {
public:
    static constexpr double topZone = 24;   // the header always shows this close to the top
    static constexpr double hideAfter = 24;  // scrolled down this far from the anchor: hide
    static constexpr double showAfter = 8;   // scrolled up this far from the anchor: show

    // `offset`: the current scroll offset; `room`: how much further the list can scroll beyond
    // the header's height (no hiding when the list could not scroll the header away).
    static HeaderScroll next(HeaderScroll state, double offset, double room);
};

}  // namespace zuno
