// The provider browser's arithmetic: layouts by width, the poster grid's geometry and first
// scroll, the channel rows' height, badges of any script, channel numbers and the programme on
// now found in an ordered guide.

#include "ui/screens/browser_rules.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "state/browse_header_rules.h"

namespace zuno {
namespace {

TEST(BrowserRulesTest, LayoutByWidthAndTextScale) {
    struct Case {
        int width;
        double scale;
        bool panel, tabsInBar, compact, preview;
        int previewWidth;
    };
    const Case cases[] = {
        {600, 1.0, false, false, true, false, 0},   {800, 1.0, false, false, false, false, 0},
        {1000, 1.0, false, false, false, true, 340}, {1150, 1.0, false, false, false, true, 345},
        {1250, 1.0, true, false, false, true, 375},  {1440, 1.0, true, true, false, true, 432},
        {2000, 1.0, true, true, false, true, 480},   {1000, 1.25, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.scale));
        const BrowserLayout layout = BrowserRules::layout(c.width, c.scale);
        EXPECT_EQ(layout.panel, c.panel);
        EXPECT_EQ(layout.tabsInBar, c.tabsInBar);
        EXPECT_EQ(layout.compact, c.compact);
        EXPECT_EQ(layout.preview, c.preview);
        EXPECT_EQ(layout.previewWidth, c.previewWidth);
    }
}

TEST(BrowserRulesTest, PosterGridGeometryAndFirstOffset) {
    // 1200 wide at the standard size: base 190, and the row height from the tile width.
    const PosterGridGeometry grid = BrowserRules::posterGrid(PosterSize::standard, 1200);
    ASSERT_GE(grid.columns, 1);
    const double tile = (1200.0 - (grid.columns - 1) * 20) / grid.columns;
    EXPECT_DOUBLE_EQ(grid.rowHeight, tile * 1.5 + 10 + 1.0 * 30 * 1.35 + 24);
    EXPECT_LE(grid.columns * grid.tileWidth + (grid.columns - 1) * 20, 1200);
    EXPECT_GE(BrowserRules::posterGrid(PosterSize::largest, 100).columns, 1) << "never fewer than one column";
    EXPECT_LE(BrowserRules::posterGrid(PosterSize::smaller, 20000).columns, 12) << "never more than twelve";

    // The focus row a third of the way down, clamped to the list and the top.
    EXPECT_DOUBLE_EQ(BrowserRules::firstOffset(0, 100, 5, 300, 900), 0);
    EXPECT_DOUBLE_EQ(BrowserRules::firstOffset(52, 100, 5, 300, 900), 10 * 300 - 300);
    EXPECT_DOUBLE_EQ(BrowserRules::firstOffset(5000, 100, 5, 300, 900), 19 * 300 - 300) << "clamped to the last";
    EXPECT_DOUBLE_EQ(BrowserRules::firstOffset(3, 0, 5, 300, 900), 0);
}

TEST(BrowserRulesTest, ChannelRowsFollowTheLayoutAndTheTextScale) {
    EXPECT_DOUBLE_EQ(BrowserRules::channelRowHeight(true, 1.0), 76);
    EXPECT_DOUBLE_EQ(BrowserRules::channelRowHeight(false, 1.0), 88);
    EXPECT_DOUBLE_EQ(BrowserRules::channelRowHeight(true, 1.25), 95);
    // Coming back to channel 40 of a preview layout places its row like the grid does, not at
    // 40 × 88 − 160.
    EXPECT_DOUBLE_EQ(BrowserRules::firstOffset(40, 100, 1, BrowserRules::channelRowHeight(true, 1.0), 600), 40 * 76 - 200);
}

TEST(BrowserRulesTest, BadgeIsTheFirstCharacterOfAnyScript) {
    struct Case {
        const char* name;
        const char* badge;
    };
    const Case cases[] = {
        {"news", "N"},
        {"  sport", "S"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89"},                          // été → É
        {"\xD8\xA3\xD9\x81\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA3"},    // أفلام → أ
        {"\xF0\x9F\x8E\xAC Cinema", "\xF0\x9F\x8E\xAC"},             // 🎬, four bytes
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},  // 👍🏽 with its tone
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 France", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"},  // 🇫🇷
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string badge = BrowserRules::categoryBadge(c.name);
        EXPECT_EQ(badge, c.badge);
        EXPECT_TRUE(text::isValidUtf8(badge));
    }
}

TEST(BrowserRulesTest, ChannelNumbersAndTheProgrammeOnNow) {
    EXPECT_EQ(BrowserRules::channelNumber(7, 0), "007");
    EXPECT_EQ(BrowserRules::channelNumber(std::nullopt, 41), "042") << "its place from 1";
    EXPECT_EQ(BrowserRules::channelNumber(1234, 0), "1234");

    const std::vector<Programme> guide = {
        {.startsAt = 100, .endsAt = 200, .title = "A"},
        {.startsAt = 200, .endsAt = 300, .title = "B"},
        {.startsAt = 400, .endsAt = 500, .title = "C"},
    };
    struct Case {
        long long now;
        const char* title;  // null: nothing on
    };
    const Case cases[] = {{50, nullptr}, {100, "A"}, {199, "A"}, {200, "B"}, {350, nullptr}, {450, "C"}, {500, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        const Programme* on = BrowserRules::onNow(guide, c.now);
        if (c.title == nullptr) {
            EXPECT_EQ(on, nullptr);
        } else {
            ASSERT_NE(on, nullptr);
            EXPECT_EQ(on->title, c.title);
        }
    }
    const auto next = BrowserRules::upcoming(guide, 150, 12);
    ASSERT_EQ(next.size(), 2U);
    EXPECT_EQ(next[0]->title, "B");
    EXPECT_EQ(BrowserRules::upcoming(guide, 0, 1).size(), 1U) << "at most the limit";
    EXPECT_DOUBLE_EQ(BrowserRules::progress(guide[0], 150), 0.5);
    EXPECT_DOUBLE_EQ(BrowserRules::progress(guide[0], 999), 1.0);
}

// The collapsing header: hidden after 24 pixels down, shown after 8 back up, always near the top,
// never hidden when the list cannot scroll the header away.
TEST(BrowserRulesTest, HeaderScrollSteps) {
    struct Step {
        double offset;
        double room;
        bool hidden;
    };
    const Step steps[] = {{10, 1000, false}, {30, 1000, false}, {60, 1000, true}, {100, 1000, true},
                          {95, 1000, true},  {92, 1000, false}, {200, 10, false}, {20, 1000, false}};
    HeaderScroll state;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offset);
        state = BrowseHeaderRules::next(state, step.offset, step.room);
        EXPECT_EQ(state.hidden, step.hidden);
    }
}

}  // namespace
}  // namespace zuno
