// The virtualised grid with 100 000 items in a real window: few widgets, focus by keys across
// rows and columns, restored to an index and kept in view, columns mirrored in right-to-left.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "ui/controls/art_tile.h"
#include "ui/controls/virtual_grid.h"
#include "ui_test_support.h"

namespace zuno {
namespace {

// Fixture for both tests: a grid inside a shown window, with one callback that makes blank tiles
// and one that fills a tile for an index.
struct GridWindow {
    // Declared before the grid, so it is destroyed after it and the grid can still leave its
    // container.
    Gtk::Window window;
    VirtualGrid grid{VirtualGrid::Options{100, 150, 10, 10, false},
                     [] {
                         auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 90);
                         tile->setPrimaryAction([] {});
                         return tile;
                     },
                     [](Gtk::Widget& widget, std::size_t index) {
                         // The cast holds because the callback above makes nothing but ArtTile.
                         // The index goes into the title and the id, so a reused tile takes on its
                         // new item fully.
                         static_cast<ArtTile&>(widget).bind({"Item " + std::to_string(index), "",
                                                             static_cast<long long>(index)});
                     }};
    // The count is set before the window is shown, and the layout is forced once the size is
    // known, so a test can ask for columns straight away.
    explicit GridWindow(std::size_t count) {
        window.add(grid);
        grid.setCount(count);
        test::showWindow(window, 800, 600);
        grid.relayoutNow();
    }
    // The tile's top-left corner in the grid.
    std::pair<int, int> position(std::size_t index) {
        int x = 0, y = 0;
        // Needs a widget at this index; inView checks for null before it calls this.
        grid.tileAt(index)->translate_coordinates(grid, 0, 0, x, y);
        return {x, y};
    }
    bool inView(std::size_t index) {
        auto* tile = grid.tileAt(index);
        if (tile == nullptr) return false;
        const auto [x, y] = position(index);
        // Checks the vertical extent only. In a grid 600 high, a tile 150 high passes with y from
        // 0 to 450 and fails at 451.
        return y >= 0 && y + tile->get_allocated_height() <= grid.get_allocated_height();
    }
};

TEST(VirtualGrid, OnlyVisibleTilesHaveWidgetsAndKeysMoveFocusByIndex) {
    GridWindow w(100000);
    const int columns = w.grid.columns();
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
    // With 7 columns the moves lead to 1, 8, 15, 14 and 7. A negative delta still works on the
    // unsigned total, because the arithmetic wraps and the true sum stays above zero.
    std::size_t expected = 0;
    for (const auto& move : moves) {
        test::sendKey(w.window, move.key);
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
    for (int i = 0; i < 12; ++i) test::sendKey(w.window, GDK_KEY_Page_Down);
    // Guards the dereference below. Where twelve pages lead depends on the layout, so the index
    // itself is not checked.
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
    // Item 0 must also lie past the middle, since a swap of just the first two columns would pass
    // this line alone.
    EXPECT_GT(w.position(0).first, w.position(1).first);
    EXPECT_GT(w.position(0).first, w.grid.get_allocated_width() / 2);
    w.grid.focusIndex(0);
    test::sendKey(w.window, GDK_KEY_Left);  // left moves toward the end in right-to-left
    EXPECT_EQ(w.grid.focusedIndex(), 1u);
}

}  // namespace
}  // namespace zuno
