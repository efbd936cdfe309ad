// The virtualised grid with 100 000 items in a real window: few widgets, focus by keys across
// rows and columns, restored to an index and kept in view, columns mirrored in right-to-left.

#include <algorithm>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "support/window_input.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/virtual_grid.h"

namespace zuno {
namespace {

// Drives a grid inside an 800 by 600 window and checks how item indices map to tiles, focus and
// pixel positions. The fixture adds the grid, sets the item count, shows the window and then
// forces a layout, so columns and tiles exist before a test asks for them. Tests then name items
// by index, and position() and inView() turn an index into coordinates relative to the grid, which
// change as it scrolls. Scrolling and placing finish in the main loop, so tests wait or settle
// before they read positions.
struct GridWindow {
    Gtk::Window window;
    VirtualGrid grid{VirtualGrid::Options{100, 150, 10, 10, false},
                     [] {
                         auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 90);
                         tile->setPrimaryAction([] {});
                         return tile;
                     },
                     [](Gtk::Widget& widget, std::size_t index) {
                         static_cast<ArtTile&>(widget).bind({"Item " + std::to_string(index), "",
                                                             static_cast<long long>(index)});
                     }};
    explicit GridWindow(std::size_t count) {
        window.add(grid);
        grid.setCount(count);
        test::showWindow(window, 800, 600);
        grid.relayoutNow();
    }
    // The tile's top-left corner in the grid.
    std::pair<int, int> position(std::size_t index) {
        int x = 0, y = 0;
        // The index must have a live tile here, because the pointer is used at once; inView()
        // looks for null first.
        grid.tileAt(index)->translate_coordinates(grid, 0, 0, x, y);
        return {x, y};
    }
    bool inView(std::size_t index) {
        auto* tile = grid.tileAt(index);
        // An item scrolled far away has no widget, which counts as out of view, so waits can poll
        // this while the grid scrolls.
        if (tile == nullptr) return false;
        const auto [x, y] = position(index);
        // Only the vertical span counts, and the whole tile must fit: in a grid 600 high, a tile
        // 150 high passes at y 450 and fails at 451.
        return y >= 0 && y + tile->get_allocated_height() <= grid.get_allocated_height();
    }
};

TEST(VirtualGrid, OnlyVisibleTilesHaveWidgetsAndKeysMoveFocusByIndex) {
    GridWindow w(100000);
    const int columns = w.grid.columns();
    // The moves below need room to the right of item 0. With 5 columns they visit 1, 6, 11, 10 and
    // 5, never crossing the end of a row.
    ASSERT_GE(columns, 5);
    EXPECT_LT(w.grid.pooledTiles(), 80u);
    EXPECT_EQ(w.grid.pooledTiles(), w.grid.liveTiles());

    w.grid.focusIndex(0);
    test::settle();
    ASSERT_EQ(w.grid.focusedIndex(), 0u);
    const struct {
        unsigned key;
        long long delta;
    } moves[] = {{GDK_KEY_Right, 1}, {GDK_KEY_Down, columns}, {GDK_KEY_Down, columns},
                 {GDK_KEY_Left, -1}, {GDK_KEY_Up, -columns}};
    std::size_t expected = 0;
    for (const auto& move : moves) {
        test::sendKey(w.window, move.key);
        // A negative delta wraps as an unsigned value and the sum wraps back, so 11 plus -1 gives
        // 10.
        expected += move.delta;
        EXPECT_EQ(w.grid.focusedIndex(), expected) << "key " << move.key;
    }
    test::sendKey(w.window, GDK_KEY_End);
    EXPECT_EQ(w.grid.focusedIndex(), 99999u);
    EXPECT_TRUE(test::waitUntil([&] { return w.inView(99999); }));
    EXPECT_LT(w.grid.pooledTiles(), 80u) << "tiles are recycled, not added";

    w.grid.focusIndex(54321);
    test::settle();
    EXPECT_EQ(w.grid.focusedIndex(), 54321u) << "focus restored to an index far away";
    EXPECT_TRUE(test::waitUntil([&] { return w.inView(54321); }));
    // The landing index depends on how many rows make a page, so the checks ask only for some
    // focused item that is in view.
    for (int i = 0; i < 12; ++i) test::sendKey(w.window, GDK_KEY_Page_Down);
    ASSERT_TRUE(w.grid.focusedIndex().has_value());
    EXPECT_TRUE(test::waitUntil([&] { return w.inView(*w.grid.focusedIndex()); })) << "the focused tile stays in view";
}

TEST(VirtualGrid, ColumnsMirrorInRightToLeft) {
    GridWindow w(50);
    // The grid places its tiles in an idle re-layout, which a loaded machine may run late.
    ASSERT_TRUE(test::waitUntil([&] { return w.position(0).first >= 0 && w.position(1).first >= 0; }));
    const auto ltrFirst = w.position(0).first;
    EXPECT_LT(ltrFirst, w.position(1).first);
    w.grid.set_direction(Gtk::TEXT_DIR_RTL);
    w.grid.relayoutNow();
    test::settle();
    EXPECT_GT(w.position(0).first, w.position(1).first);
    EXPECT_GT(w.position(0).first, w.grid.get_allocated_width() / 2);
    w.grid.focusIndex(0);
    test::sendKey(w.window, GDK_KEY_Left);  // left moves toward the end in right-to-left
    EXPECT_EQ(w.grid.focusedIndex(), 1u);
}

TEST(VirtualGrid, ColumnsAndGapsFollowTheWidthAndIndicesScrollToEachAlignment) {
    GridWindow w(1'000'000);
    // Poster columns of at least 150 pixels with 12-pixel column and 24-pixel row gaps.
    w.grid.setLayoutRule([](int width) {
        // n columns take n * 162 - 12 pixels, since the last has no gap after it; adding 12 to the
        // width makes the division exact. The minimum of 1 keeps the next line from dividing by
        // zero.
        const int columns = std::max(1, (width + 12) / (150 + 12));
        const int tileWidth = (width - (columns - 1) * 12) / columns;
        return VirtualGrid::Layout{columns, tileWidth, tileWidth * 3 / 2, 12, 24};
    });
    w.grid.relayoutNow();
    // Tiles reach their places with the next layout pass of the window.
    const auto laidOut = [] { test::waitUntil([] { return false; }, std::chrono::milliseconds(40)); };
    // The predicate is never true, so this runs the main loop for the full 40 milliseconds.
    laidOut();
    const int columns = w.grid.columns();
    // 782 / 162 gives 4 columns, and each tile is then (770 - 36) / 4 = 183 pixels wide.
    EXPECT_EQ(columns, (800 - 10 - 2 * 10 + 12) / 162) << "from the width inside the padding";
    const auto first = w.position(0), second = w.position(1), below = w.position(static_cast<std::size_t>(columns));
    EXPECT_EQ(second.first - first.first, w.grid.layout().tileWidth + 12);
    EXPECT_EQ(below.second - first.second, w.grid.layout().tileHeight + 24);

    w.grid.focusIndex(7);
    test::settle();
    w.window.resize(1400, 600);
    ASSERT_TRUE(test::waitUntil([&] { return w.grid.columns() > columns; }));
    test::settle();
    EXPECT_EQ(w.grid.focusedIndex(), 7u) << "the focused title keeps the focus in the new layout";

    const int height = w.grid.get_allocated_height();
    const auto rowTop = [&](std::size_t index) { return w.position(index).second; };
    w.grid.scrollToIndex(500'000, VirtualGrid::Alignment::start);
    laidOut();
    // This must hold before rowTop() runs, which needs a live tile.
    ASSERT_NE(w.grid.tileAt(500'000), nullptr);
    EXPECT_NEAR(rowTop(500'000), 10, 1) << "at the top, with the ring's margin";
    w.grid.scrollToIndex(500'000, VirtualGrid::Alignment::centre);
    laidOut();
    EXPECT_NEAR(rowTop(500'000) + w.grid.layout().tileHeight / 2.0, height / 2.0, 1);
    w.grid.scrollToIndex(500'000, VirtualGrid::Alignment::end);
    laidOut();
    EXPECT_NEAR(rowTop(500'000) + w.grid.layout().tileHeight, height - 10, 1);
    // About one viewport of tiles beyond the visible ones, however many items there are.
    const std::size_t visibleRows = static_cast<std::size_t>(height / (w.grid.layout().tileHeight + 24)) + 2;
    // The 2 extra rows allow for partly visible ones at the top and bottom. With 8 columns, a
    // height of 600 and rows of 264 pixels, visibleRows is 4 and the limit is 2 * 4 * 8 + 8 = 72
    // tiles.
    EXPECT_LE(w.grid.liveTiles(), 2 * visibleRows * static_cast<std::size_t>(w.grid.columns()) + w.grid.columns());
}

}  // namespace
}  // namespace zuno
