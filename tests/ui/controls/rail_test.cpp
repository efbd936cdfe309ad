// Rails and their tiles in a real window: arrow keys walk the tiles and the focused one scrolls
// into view, an update keeps the focused tile, and a tile's lines and shapes.

#include "ui/controls/rail.h"

#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/window.h>

#include "support/window_input.h"
#include "ui/controls/art_tile.h"
#include "ui/strings/languages.h"
#include "ui/strings/poster_size_text.h"
#include "ui/strings/strings.h"

namespace zuno {
namespace {

constexpr int kTileWidth = 150;

std::vector<std::string> numbered(int count, int from = 0) {
    std::vector<std::string> keys;
    for (int i = from; i < from + count; ++i) keys.push_back("title-" + std::to_string(i));
    return keys;
}

void fill(Rail& rail, const std::vector<std::string>& keys) {
    rail.update(
        keys, kTileWidth,
        [](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, kTileWidth, true);
            tile->setPrimaryAction([] {});
            return tile;
        },
        [keys](Gtk::Widget& widget, std::size_t i) {
            auto& tile = static_cast<ArtTile&>(widget);
            tile.bind({.title = keys[i], .seed = static_cast<long long>(keys[i].size())});
            tile.setAccessibleLabel(keys[i]);
        });
}

// The horizontal span of `tile` inside the rail's visible part.
bool visibleInRail(Rail& rail, Gtk::Widget& tile) {
    int x = 0, y = 0;
    tile.translate_coordinates(rail.scroller(), 0, 0, x, y);
    return x >= 0 && x + tile.get_allocated_width() <= rail.scroller().get_allocated_width();
}

// Tiles exist only near the view, yet the arrow keys find every next one, in both directions of
// writing, and the focused one scrolls into view.
TEST(Rail, ArrowKeysWalkTheTilesMadeAsTheyComeNear) {
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Gtk::Widget::set_default_direction(rtl ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR);
        Gtk::Window window;
        Rail rail("Continue watching");
        window.add(rail);
        const auto keys = numbered(60);
        fill(rail, keys);
        test::showWindow(window, 800, 400);
        EXPECT_EQ(rail.size(), 60u);
        EXPECT_LT(rail.tilesMade(), 20u) << "about a view and a half of tiles";
        EXPECT_EQ(rail.madeTileAt(59), nullptr);

        // `presses` arrow keys along the rail; the tile at `index` has the focus, in view.
        const auto walk = [&](int presses, std::size_t index) -> Gtk::Widget* {
            for (int i = 0; i < presses; ++i) test::sendKey(window, rtl ? GDK_KEY_Left : GDK_KEY_Right);
            test::pause(std::chrono::milliseconds(50));
            Gtk::Widget* tile = rail.madeTileAt(index);
            EXPECT_NE(tile, nullptr);
            EXPECT_EQ(window.get_focus(), tile);
            EXPECT_TRUE(tile != nullptr && visibleInRail(rail, *tile));
            return tile;
        };
        rail.tileAt(0)->grab_focus();
        Gtk::Widget* twelfth = walk(12, 12);
        ASSERT_NE(twelfth, nullptr);

        // A refresh that adds a title in front keeps the focus on the same tile.
        auto refreshed = numbered(1, 100);
        for (const auto& key : keys) refreshed.push_back(key);
        fill(rail, refreshed);
        test::settle();
        EXPECT_EQ(window.get_focus(), twelfth);
        EXPECT_EQ(static_cast<ArtTile*>(twelfth)->binds(), 1) << "an unchanged tile is not re-bound";

        // On to the last title: each next tile is there before its key arrives.
        Gtk::Widget* last = walk(47, 60);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->get_accessible()->get_name(), "title-59");
        EXPECT_LT(rail.tilesMade(), 20u) << "the tiles left behind go";
        EXPECT_EQ(rail.madeTileAt(0), nullptr);
    }
    Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
}

// A tile far from the view is made on demand (the focus coming back to it): the rail scrolls to
// it, keeps its neighbours and lets the tiles it left behind go.
TEST(Rail, AFarTileIsMadeWhenAskedFor) {
    Gtk::Window window;
    Rail rail("Favorites");
    window.add(rail);
    fill(rail, numbered(500));
    test::showWindow(window, 800, 400);
    EXPECT_LT(rail.tilesMade(), 20u);
    EXPECT_EQ(rail.tileFor("title-900"), nullptr);
    Gtk::Widget* far = rail.tileFor("title-400");
    ASSERT_NE(far, nullptr);
    far->grab_focus();
    EXPECT_TRUE(test::waitUntil([&] { return rail.tilesMade() < 40u; }));
    test::pause(std::chrono::milliseconds(50));
    EXPECT_EQ(window.get_focus(), far);
    EXPECT_TRUE(visibleInRail(rail, *far));
    EXPECT_NE(rail.madeTileAt(401), nullptr);
    EXPECT_NE(rail.madeTileAt(399), nullptr);
    EXPECT_EQ(rail.madeTileAt(0), nullptr);
}

TEST(ArtTile, ShapesLinesAndCaptionScale) {
    const struct {
        ArtTile::Shape shape;
        int height;
    } shapes[] = {{ArtTile::Shape::poster, 300}, {ArtTile::Shape::landscape, 112}, {ArtTile::Shape::portrait, 250}};
    for (const auto& row : shapes) EXPECT_EQ(ArtTile(row.shape, 200).tileHeight(), row.height);

    Gtk::Window window;
    ArtTile tile(ArtTile::Shape::portrait, 200, true, posterCaptionScale(PosterSize::largest));
    window.add(tile);
    tile.bind({.title = "Harbour Signal", .caption = "S1 · E4", .state = "Downloaded"});
    test::showWindow(window, 300, 400);
    std::vector<std::string> shown;
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label != nullptr && label->get_visible()) {
            shown.push_back(label->get_text());
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : container->get_children()) collect(*child);
        }
    };
    collect(tile);
    EXPECT_EQ(shown, (std::vector<std::string>{"S1 · E4", "Harbour Signal", "Downloaded"}))
        << "the empty subtitle takes no line";
    EXPECT_EQ(tile.accessibleLabel(), "Harbour Signal");
    EXPECT_EQ(tile.binds(), 1);
    tile.bind({.title = "Harbour Signal", .caption = "S1 · E4", .state = "Downloaded"});
    EXPECT_EQ(tile.binds(), 1);

    // The largest poster size draws the lines larger than the standard one.
    ArtTile standard(ArtTile::Shape::portrait, 200, true, posterCaptionScale(PosterSize::standard));
    standard.bind({.title = "Harbour Signal", .caption = "S1 · E4", .state = "Downloaded"});
    int largest = 0, natural = 0, standardHeight = 0;
    tile.get_preferred_height_for_width(200, largest, natural);
    standard.show_all();
    standard.get_preferred_height_for_width(200, standardHeight, natural);
    EXPECT_GT(largest, standardHeight);
}

TEST(PosterSizeText, EveryPosterSizeHasACaptionScaleAndANamedKey) {
    const struct {
        PosterSize size;
        double scale;
    } rows[] = {{PosterSize::smaller, 0.9}, {PosterSize::standard, 1.0}, {PosterSize::larger, 1.2}, {PosterSize::largest, 1.4}};
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(posterCaptionScale(row.size), row.scale);
        for (const auto& language : supportedLanguages()) {
            EXPECT_TRUE(stringTable(language.code).posterSizeNames.contains(std::string(posterSizeStringKey(row.size))))
                << language.code << " has no name for " << PosterSizeRules::encode(row.size);
        }
    }
}

}  // namespace
}  // namespace zuno
