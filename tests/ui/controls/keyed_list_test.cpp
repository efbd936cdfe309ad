// The keyed child list in a real window: widgets, focus and binds of surviving keys across
// updates that reorder, insert and remove their siblings.

#include "ui/controls/keyed_list.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "support/window_input.h"
#include "ui/controls/m_button.h"

namespace zuno {
namespace {

struct ListWindow {
    Gtk::Window window;
    KeyedList list{Gtk::ORIENTATION_VERTICAL, 4};
    std::vector<std::string> keys;
    std::map<std::string, int> binds;

    ListWindow() {
        window.add(list);
        show({"a", "b", "c", "d"});
        test::showWindow(window, 400, 400);
    }
    void show(std::vector<std::string> next) {
        keys = std::move(next);
        list.update(
            keys, [this](std::size_t i) { return std::make_unique<MButton>(keys[i], [] {}); },
            [this](Gtk::Widget&, std::size_t i) { ++binds[keys[i]]; });
        // Let the new order be laid out.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(30));
    }
    Gtk::Widget* focused() { return window.get_focus(); }
    int position(const std::string& key) {
        int x = 0, y = 0;
        list.widgetFor(key)->translate_coordinates(list, 0, 0, x, y);
        return y;
    }
};

TEST(KeyedList, FocusStaysOnARowWhileItsSiblingsChangeAndWhileItMoves) {
    ListWindow w;
    Gtk::Widget* b = w.list.widgetFor("b");
    b->grab_focus();
    ASSERT_EQ(w.focused(), b);
    EXPECT_EQ(w.list.made(), 4u);

    // Siblings come and go around it.
    w.show({"new", "a", "b", "d", "e"});
    EXPECT_EQ(w.list.widgetFor("b"), b) << "the row survived as the same widget";
    EXPECT_EQ(w.focused(), b);
    EXPECT_EQ(w.list.made(), 6u) << "only the new keys made widgets";
    EXPECT_EQ(w.list.widgetFor("c"), nullptr);
    EXPECT_EQ(w.list.keyAt(2), "b");

    // It moves to the end: same widget, still focused, now below the others.
    w.show({"new", "a", "d", "e", "b"});
    EXPECT_EQ(w.list.widgetFor("b"), b);
    EXPECT_EQ(w.focused(), b);
    EXPECT_GT(w.position("b"), w.position("e"));
    EXPECT_EQ(w.list.made(), 6u);
    EXPECT_EQ(w.binds["b"], 3) << "every update re-binds the rows that stay";
}

TEST(KeyedList, TheRowTakingTheFocusedRowsPlaceTakesTheFocus) {
    ListWindow w;
    w.list.widgetFor("c")->grab_focus();
    w.show({"a", "b", "d"});
    EXPECT_EQ(w.focused(), w.list.widgetFor("d"));
    // The last row goes: the new last one takes the focus.
    w.show({"a", "b"});
    EXPECT_EQ(w.focused(), w.list.widgetFor("b"));
    // Repeated keys are separate rows, and clearing the list leaves no widget behind.
    w.show({"x", "x"});
    EXPECT_EQ(w.list.size(), 2u);
    EXPECT_NE(w.list.widgetAt(0), w.list.widgetAt(1));
    w.show({});
    EXPECT_TRUE(w.list.get_children().empty());
}

}  // namespace
}  // namespace zuno
