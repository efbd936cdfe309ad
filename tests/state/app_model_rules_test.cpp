/*
 * Runs tables of hand-written cases through the rules for the home rows, the action bar and the
 * browse header, with no model, server or event loop involved. Two helpers build small catalog
 * items and reduce results to ids, so expectations read as lists of strings. The home and action
 * cases stand alone and could run in any order. The header steps form one session in which each
 * returned state is the input of the next call, so reordering them changes what they mean.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/browse_header_rules.h"
#include "state/home_rules.h"
#include "state/more_rules.h"

namespace zuno {
namespace {

// The kind is not derived from the id: a live channel needs ContentKind::LIVE passed as well as an
// id that looks like one. The playlist likewise defaults to "p" whatever the id says.
CatalogItem titled(std::string id, ContentKind kind = ContentKind::MOVIE, std::string playlist = "p") {
    CatalogItem item;
    item.id = std::move(id);
    item.kind = kind;
    item.playlistId = SharedText(playlist);
    return item;
}

// Keeps the order of the items, so a comparison with the result checks the order of a row as well
// as its members.
std::vector<std::string> idsOf(const std::vector<CatalogItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id.str());
    return ids;
}

TEST(HomeRules, RemovalsHideTitlesFromTheRowsTheyConcern) {
    const std::vector<CatalogItem> items{titled("a"), titled("b"), titled("c")};
    const HomeRemoval favourite{"ana", HomeRow::favorites, titled("a")};
    const HomeRemoval watching{"ana", HomeRow::continueWatching, titled("b")};
    const HomeRemoval recent{"ana", HomeRow::recent, titled("c")};
    struct Case {
        const char* name;
        HomeRow row;
        std::vector<HomeRemoval> removals;
        std::vector<std::string> shown;
    };
    // Continue watching and recent share their removals, while favourites stand apart. With
    // {watching, recent}, "b" and "c" are both removed elsewhere, yet the favourites row still
    // shows all three.
    const std::vector<Case> cases{
        {"no removals", HomeRow::recent, {}, {"a", "b", "c"}},
        {"favourite removal in favourites", HomeRow::favorites, {favourite}, {"b", "c"}},
        {"favourite removal leaves recent alone", HomeRow::recent, {favourite}, {"a", "b", "c"}},
        {"continue removal also hides from recent", HomeRow::recent, {watching}, {"a", "c"}},
        {"recent removal also hides from continue", HomeRow::continueWatching, {recent}, {"a", "b"}},
        {"continue removal leaves favourites alone", HomeRow::favorites, {watching, recent}, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(HomeRules::visible(items, c.row, c.removals)), c.shown) << c.name;
    }
}

TEST(HomeRules, LineupTakesLiveChannelsOfTheItemsPlaylistFromItsRow) {
    const auto channel = titled("p:LIVE:1", ContentKind::LIVE);
    // The favourites mix in a movie and a channel of playlist "q". Both must drop out of the
    // lineup of a channel of "p", which leaves "p:LIVE:1" and "p:LIVE:2".
    const std::vector<CatalogItem> favorites{channel, titled("p:MOVIE:9"), titled("q:LIVE:5", ContentKind::LIVE, "q"),
                                             titled("p:LIVE:2", ContentKind::LIVE)};
    const std::vector<CatalogItem> recent{titled("p:LIVE:3", ContentKind::LIVE), titled("p:LIVE:4", ContentKind::LIVE)};
    EXPECT_EQ(HomeRules::lineup(channel, favorites, recent), (std::vector<std::string>{"p:LIVE:1", "p:LIVE:2"}));
    // This channel is not among the favourites, so the lineup comes from the recent row instead.
    // The two rows are not merged.
    EXPECT_EQ(HomeRules::lineup(titled("p:LIVE:3", ContentKind::LIVE), favorites, recent),
              (std::vector<std::string>{"p:LIVE:3", "p:LIVE:4"}));
}

TEST(MoreRules, SplitsActionsBetweenTheBarAndTheMenu) {
    struct Case {
        const char* name;
        std::vector<std::string> items;  // "*" prefix: pinned
        int room;
        std::vector<std::string> visible;
        std::vector<std::string> overflow;
    };
    // Pinned items take their places first, and the menu itself costs one place once something
    // overflows. Two pinned with room for three leave one place, which the menu takes, so "a", "b"
    // and "c" all overflow. With one pinned, two places are left: "a" gets one and the menu the
    // other.
    const std::vector<Case> cases{
        {"five unpinned, room for four", {"a", "b", "c", "d", "e"}, 4, {"a", "b", "c"}, {"d", "e"}},
        {"four unpinned, room for four", {"a", "b", "c", "d"}, 4, {"a", "b", "c", "d"}, {}},
        {"five unpinned, room for five", {"a", "b", "c", "d", "e"}, 5, {"a", "b", "c", "d", "e"}, {}},
        {"a lone action is shown rather than a menu of one", {"a"}, 0, {"a"}, {}},
        {"pinned and a lone action", {"*p", "a"}, 1, {"*p", "a"}, {}},
        {"pinned always shown", {"*p", "a", "b", "c", "*q"}, 3, {"*p", "*q"}, {"a", "b", "c"}},
        {"pinned plus one", {"*p", "a", "b", "c"}, 3, {"*p", "a"}, {"b", "c"}},
        {"no room at all", {"a", "b"}, 0, {}, {"a", "b"}},
        {"six unpinned, room for five", {"a", "b", "c", "d", "e", "f"}, 5,
         {"a", "b", "c", "d"}, {"e", "f"}},
    };
    // The star remains part of the item and so appears in the expected lists too.
    const std::function<bool(const std::string&)> pinned = [](const std::string& s) { return s[0] == '*'; };
    for (const auto& c : cases) {
        const auto split = MoreRules::split(pinned, c.room, c.items);
        EXPECT_EQ(split.visible, c.visible) << c.name;
        EXPECT_EQ(split.overflow, c.overflow) << c.name;
    }
}

TEST(BrowseHeaderRules, HidesOnScrollingDownAndReturnsOnScrollingUp) {
    struct Step {
        double offset;
        double room;
        bool hidden;
    };
    // One scroll session, step by step.
    const std::vector<Step> steps{
        {10, 500, false},   // near the top: shown
        {24, 500, false},   // still within the first 24 pixels
        {40, 500, false},   // 16 below the anchor of 24
        {48, 500, true},    // 24 below: hidden
        {100, 500, true},   // further down: stays hidden, anchor follows
        {93, 500, true},    // 7 up: still hidden
        {92, 500, false},   // 8 up: shown again
        {115, 500, false},  // 23 down from 92
        {116, 20, false},   // 24 down but the list has no room to hide the header
        {140, 500, true},   // anchor stayed at 92 (shown keeps the smaller): 48 down, hidden
        {20, 500, false},   // back at the top
    };
    // Carried through the whole loop, because the same offset can mean either outcome depending on
    // the anchor. After 100 the anchor is 100, so 93 is only 7 up and stays hidden, while 92 is 8
    // up and shows the header.
    HeaderScroll state;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        state = BrowseHeaderRules::next(state, steps[i].offset, steps[i].room);
        EXPECT_EQ(state.hidden, steps[i].hidden) << "step " << i << " at offset " << steps[i].offset;
    }
}

}  // namespace
}  // namespace zuno
