// What opens over a screen, in a real window: the side sheet (end edge, barrier, focus trap,
// back to close, focus returned), the modal card and the popup menu (under its widget or at the
// pointer, focus back to its widget), and the navigation bar that follows the window's width.

#include <string>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "support/window_input.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/m_button.h"
#include "ui/controls/modal_card.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/rail.h"
#include "ui/controls/side_sheet.h"
#include "ui/input/back_navigation.h"

namespace zuno {
namespace {

bool inside(Gtk::Widget* widget, Gtk::Widget& ancestor) {
    for (; widget != nullptr; widget = widget->get_parent()) {
        if (widget == &ancestor) return true;
    }
    return false;
}

void wait(int ms) { test::waitUntil([] { return false; }, std::chrono::milliseconds(ms)); }

// Window coordinates of a widget's bottom edge and of an open menu's top (the menu has a
// window of its own).
int bottomOf(Gtk::Widget& widget) {
    int x = 0, y = 0;
    widget.translate_coordinates(*widget.get_toplevel(), 0, widget.get_allocated_height(), x, y);
    return y;
}

int menuTop(PopupMenu& menu) {
    if (!menu.popover().get_mapped()) return -1;
    int menuX = 0, menuY = 0, windowX = 0, windowY = 0;
    menu.popover().get_window()->get_origin(menuX, menuY);
    menu.popover().get_toplevel()->get_window()->get_origin(windowX, windowY);
    return menuY - windowY;
}

// A screen of two buttons under an overlay layer, with the shell's back dispatcher.
struct LayeredWindow {
    Gtk::Window window;
    Gtk::Overlay layer;
    Gtk::Box screen{Gtk::ORIENTATION_HORIZONTAL, 8};
    MButton first{"First", [] {}}, second{"Second", [] {}};
    int shellBacks = 0;
    BackDispatcher back{window, [this] { ++shellBacks; }};

    LayeredWindow() {
        screen.pack_start(first, Gtk::PACK_SHRINK);
        screen.pack_start(second, Gtk::PACK_SHRINK);
        layer.add(screen);
        window.add(layer);
        test::showWindow(window, 900, 500);
    }
};

TEST(SideSheet, OpensOnTheEndEdgeTrapsTheFocusAndBackClosesIt) {
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Gtk::Widget::set_default_direction(rtl ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR);
        LayeredWindow w;
        SideSheet sheet(w.layer, 320);
        MButton a("Audio", [] {}), b("Subtitles", [] {});
        sheet.content().pack_start(a, Gtk::PACK_SHRINK);
        sheet.content().pack_start(b, Gtk::PACK_SHRINK);
        int closed = 0;
        sheet.onClosed([&] { ++closed; });
        w.second.grab_focus();

        sheet.open();
        wait(SideSheet::kSlideMs + 150);
        ASSERT_TRUE(sheet.isOpen());
        EXPECT_EQ(w.window.get_focus(), &a);
        int x = 0, y = 0;
        sheet.panel().translate_coordinates(w.window, 0, 0, x, y);
        if (rtl) {
            EXPECT_EQ(x, 0) << "on the left edge";
        } else {
            EXPECT_EQ(x + sheet.panel().get_allocated_width(), 900) << "on the right edge";
        }
        for (int i = 0; i < 5; ++i) {
            test::sendKey(w.window, GDK_KEY_Tab);
            wait(10);
            EXPECT_TRUE(inside(w.window.get_focus(), sheet.panel())) << "Tab " << i;
        }

        test::sendKey(w.window, GDK_KEY_Escape);
        EXPECT_FALSE(sheet.isOpen());
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(w.shellBacks, 0) << "back closed the sheet, not the screen";
        EXPECT_EQ(w.window.get_focus(), &w.second) << "the focus is back where it was";

        // The barrier closes it as well.
        sheet.open();
        wait(SideSheet::kSlideMs + 150);
        int bx = 0, by = 0;
        sheet.barrier().translate_coordinates(w.window, 0, 0, bx, by);
        test::sendClick(w.window, bx + 20, by + 20);
        EXPECT_FALSE(sheet.isOpen());
        EXPECT_EQ(closed, 2);
    }
    Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
}

TEST(ModalCard, EscapeClosesItOnceAndItGoesAway) {
    LayeredWindow w;
    ModalCard* card = ModalCard::open(w.window, "Programme guide");
    auto* close = Gtk::make_managed<MButton>("Close", [card] { card->close(); });
    card->body().pack_start(*close, Gtk::PACK_SHRINK);
    int closed = 0;
    card->onClosed([&] { ++closed; });
    card->present();
    EXPECT_TRUE(card->get_modal());
    EXPECT_EQ(card->get_transient_for(), &w.window);
    EXPECT_EQ(card->get_focus(), close);
    test::sendKey(*card, GDK_KEY_Escape, 0, true);  // the card is gone before a release could reach it
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(w.shellBacks, 0);
    // The card deletes itself (and the button it holds) on the next loop turn.
    wait(20);
    EXPECT_EQ(closed, 1);
}

TEST(PopupMenu, OpensUnderItsWidgetOrAtThePointerAndGivesTheFocusBack) {
    LayeredWindow w;
    std::string chosen;
    PopupMenu menu(w.second, {{"remove", "Remove from Favorites", IconName::trash, [&] { chosen = "remove"; }, true, true},
                              {"off", "Unavailable", std::nullopt, [&] { chosen = "off"; }, false},
                              {"info", "Details", std::nullopt, [&] { chosen = "info"; }}});
    menu.open();
    test::settle();
    ASSERT_TRUE(menu.isOpen());
    EXPECT_FALSE(menu.openedWithPointer());
    // On screen, once it has slid in, its tail reaching down from the widget's bottom edge.
    test::waitUntil([&] { return menuTop(menu) == bottomOf(w.second); }, std::chrono::seconds(1));
    EXPECT_EQ(menuTop(menu), bottomOf(w.second));
    Gdk::Rectangle at;
    EXPECT_EQ(menu.popover().get_focus_child() != nullptr || menu.rows()[0]->has_focus(), true);
    EXPECT_TRUE(menu.rows()[0]->has_focus());

    // The disabled row is skipped; Enter on the last one runs it after the menu has closed.
    menu.rows()[1]->activate();
    EXPECT_TRUE(chosen.empty());
    menu.rows()[2]->grab_focus();
    test::sendKey(w.window, GDK_KEY_Return);
    wait(20);
    EXPECT_EQ(chosen, "info");
    EXPECT_FALSE(menu.isOpen());
    EXPECT_TRUE(w.second.has_focus());

    // At a pointer position: pointed at that spot of the widget.
    int originX = 0, originY = 0;
    w.window.get_window()->get_origin(originX, originY);
    int wx = 0, wy = 0;
    w.second.translate_coordinates(w.window, 0, 0, wx, wy);
    menu.open(std::pair<double, double>{originX + wx + 10, originY + wy + 5});
    test::settle();
    menu.popover().get_pointing_to(at);
    EXPECT_TRUE(menu.openedWithPointer());
    EXPECT_EQ(at.get_x(), 10);
    EXPECT_EQ(at.get_y(), 5);
    menu.close();
}

// Opened from the keys and answered at once: the first row has the focus by the time Enter
// arrives, without waiting for the menu to settle on screen; the same for a tile in a rail,
// whose scrolled row is only as tall as the tile.
TEST(PopupMenu, EnterRightAfterOpeningRunsTheFirstRow) {
    for (const bool inRail : {false, true}) {
        SCOPED_TRACE(inRail ? "tile in a rail" : "button");
        LayeredWindow w;
        Rail rail("Favorites");
        if (inRail) {
            w.screen.pack_start(rail, Gtk::PACK_SHRINK);
            rail.update({"title"}, 150, [](std::size_t) {
                auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 150, true);
                tile->setPrimaryAction([] {});
                return tile;
            });
            rail.show_all();
            test::settle();
        }
        Gtk::Widget& anchor = inRail ? *rail.tileAt(0) : static_cast<Gtk::Widget&>(w.second);
        std::string chosen;
        anchor.grab_focus();
        PopupMenu menu(anchor, {{"remove", "Remove from Favorites", IconName::trash, [&] { chosen = "remove"; }}});
        menu.open();
        test::sendKey(w.window, GDK_KEY_Return);
        wait(20);
        EXPECT_EQ(chosen, "remove");
        EXPECT_FALSE(menu.isOpen());
    }
}

TEST(NavBar, FollowsTheWidthAndLeavesThroughTheLeaveCheck) {
    int checks = 0, homes = 0, profiles = 0;
    std::function<void()> pending;
    NavBar bar(NavBar::Options{.onBack = [] {},
                               .windowWidth = 1280,
                               .profile = ProfileChip{"Maya", 3, 2},
                               .goHome = [&] { ++homes; },
                               .goProfiles = [&] { ++profiles; },
                               .leaveCheck = [&](std::function<void()> move) {
                                   ++checks;
                                   pending = std::move(move);
                               }});
    Gtk::Window window;
    window.add(bar);
    test::showWindow(window, 1280, 200);
    EXPECT_FALSE(bar.backButton().iconOnly());
    ASSERT_NE(bar.homeButton(), nullptr);
    EXPECT_FALSE(bar.homeButton()->iconOnly());
    const int wide = bar.profileChip()->get_allocated_width();

    bar.setWindowWidth(600);
    wait(30);
    EXPECT_TRUE(bar.backButton().iconOnly());
    EXPECT_TRUE(bar.homeButton()->iconOnly());
    EXPECT_EQ(bar.backButton().get_tooltip_text(), bar.backButton().label());
    EXPECT_LT(bar.profileChip()->get_allocated_width(), wide) << "the chip shows only the avatar";

    bar.homeButton()->clicked();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(homes, 0) << "the move waits for the leave check";
    pending();
    EXPECT_EQ(homes, 1);
    bar.profileChip()->clicked();
    EXPECT_EQ(checks, 2);
    pending();
    EXPECT_EQ(profiles, 1);
}

}  // namespace
}  // namespace zuno
