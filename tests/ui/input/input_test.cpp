// Input modes, focus highlight, activation, back navigation, the two-level text field, confirm,
// menus, guards and right-to-left mirroring, in real windows under the virtual display.

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include "support/window_input.h"
#include "ui/controls/button_kind.h"
#include "ui/controls/confirm.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/more_actions.h"
#include "ui/controls/nav_bar.h"
#include "ui/input/back_navigation.h"
#include "ui/input/change_guard.h"
#include "ui/input/input_mode.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

using test::sendClick;
using test::sendKey;
using test::settle;
using test::showWindow;

// Sends made-up keys and clicks to real windows and checks what the controls do in answer: which
// widget has the focus, whether it carries the highlight's style class, and how often callbacks
// ran. A key acts on the focused widget, so tests show their window and place the focus before
// sending one. The input mode and the default text direction belong to the whole process, not to
// one window. Tests that depend on them therefore set a known state first or put it back at the
// end.
bool keyFocused(Gtk::Widget& widget) { return widget.get_style_context()->has_class(theme::kKeyFocus); }

TEST(InputMode, KeysShowFocusAClickDropsItAndGamepadKeysAreTold) {
    Gtk::Window window;
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 10);
    MButton first("First", [] {}), second("Second", [] {}), third("Third", [] {});
    row.pack_start(first, Gtk::PACK_SHRINK);
    row.pack_start(second, Gtk::PACK_SHRINK);
    row.pack_start(third, Gtk::PACK_SHRINK);
    row.set_valign(Gtk::ALIGN_START);
    window.add(row);
    showWindow(window);
    // An earlier test may have left keyboard mode on. This click lands on the empty page, well
    // below the buttons, and switches it off without running an action.
    sendClick(window, 700, 500);
    ASSERT_FALSE(InputMode::keyboardNavigation());
    // Focus set from code does not change the input mode, so the button has the focus but no
    // highlight.
    first.grab_focus();
    settle();
    EXPECT_FALSE(keyFocused(first)) << "no highlight before any key";

    sendKey(window, GDK_KEY_Right);
    EXPECT_TRUE(InputMode::keyboardNavigation());
    EXPECT_FALSE(InputMode::gamepadNavigation());
    EXPECT_TRUE(second.has_focus());
    EXPECT_TRUE(keyFocused(second));
    EXPECT_FALSE(keyFocused(first));

    sendClick(window, 700, 500);  // on empty page: nothing is clicked, the highlight goes
    EXPECT_FALSE(InputMode::keyboardNavigation());
    EXPECT_TRUE(second.has_focus());
    EXPECT_FALSE(keyFocused(second));

    // Shift moves no focus, so the highlight must come from the key press itself and not from
    // arriving at a new button.
    sendKey(window, GDK_KEY_Shift_L);
    EXPECT_TRUE(keyFocused(second)) << "the next key brings the highlight back";

    test::sendGamepadKey(window, GDK_KEY_Shift_L);  // through the key path, marked as a game button
    EXPECT_TRUE(InputMode::gamepadNavigation());
    // An ordinary key ends gamepad mode but leaves keyboard navigation on, because gamepad mode
    // counts as keyboard navigation too.
    sendKey(window, GDK_KEY_Left);
    EXPECT_FALSE(InputMode::gamepadNavigation());
    EXPECT_TRUE(InputMode::keyboardNavigation());
    EXPECT_TRUE(first.has_focus());
}

TEST(Surface, ActivationKeysRunThePrimaryActionOnlyWhenThereIsOne) {
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 10);
    int runs = 0, disabledRuns = 0;
    // The outer optional tells whether the action ran at all, the inner one whether it was given a
    // pointer position.
    std::optional<std::optional<std::pair<double, double>>> secondary;
    MButton live("Live", [&] { ++runs; });
    live.setSecondaryAction([&](auto position) { secondary = position; });
    MButton disabled("Disabled", [&] { ++disabledRuns; },
                     MButton::Options{ButtonKind::primary, std::nullopt, ButtonSize::normal, false, false});
    column.pack_start(live, Gtk::PACK_SHRINK);
    column.pack_start(disabled, Gtk::PACK_SHRINK);
    column.set_valign(Gtk::ALIGN_START);
    window.add(column);
    showWindow(window);

    live.grab_focus();
    for (unsigned key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_space}) sendKey(window, key);
    EXPECT_EQ(runs, 3);
    sendKey(window, GDK_KEY_F10, GDK_SHIFT_MASK);
    ASSERT_TRUE(secondary.has_value());
    EXPECT_FALSE(secondary->has_value()) << "a key-started menu has no pointer position";
    // Cleared so that the Menu key has to set it again; otherwise the value from Shift+F10 would
    // satisfy the next check.
    secondary.reset();
    sendKey(window, GDK_KEY_Menu);
    EXPECT_TRUE(secondary.has_value());

    // The click goes 10 pixels inside the button's own area, so a count of zero means it was
    // ignored, not that it missed.
    const auto area = disabled.get_allocation();
    sendClick(window, area.get_x() + 10, area.get_y() + 10);
    EXPECT_EQ(disabledRuns, 0);
    EXPECT_FALSE(disabled.get_can_focus() && disabled.is_sensitive());
    double opacity = 1;
    GValue value = G_VALUE_INIT;
    // The insensitive state is asked for by name, so the answer does not depend on the state the
    // button is in now. GTK initialises the value, and the caller has to unset it after reading.
    gtk_style_context_get_property(disabled.get_style_context()->gobj(), "opacity",
                                   GTK_STATE_FLAG_INSENSITIVE, &value);
    opacity = g_value_get_double(&value);
    g_value_unset(&value);
    EXPECT_NEAR(opacity, 0.45, 1e-6);
}

TEST(BackNavigation, TheInnermostEnabledHandlerOrElseTheShellGetsBack) {
    Gtk::Window window;
    Gtk::Box outerBox(Gtk::ORIENTATION_VERTICAL), innerBox(Gtk::ORIENTATION_VERTICAL);
    MButton button("Inside", [] {});
    innerBox.pack_start(button, Gtk::PACK_SHRINK);
    outerBox.pack_start(innerBox, Gtk::PACK_SHRINK);
    window.add(outerBox);
    int outer = 0, inner = 0, shell = 0;
    BackHandler outerHandler(outerBox, [&] { ++outer; }, true);
    BackHandler innerHandler(innerBox, [&] { ++inner; }, false);
    BackDispatcher dispatcher(window, [&] { ++shell; });
    showWindow(window);
    // The focus sits inside the inner box, so both boxes enclose it and both handlers are
    // candidates for back.
    button.grab_focus();

    // The three expected counts are running totals, not counts for one step. Each row therefore
    // also shows that the handlers which should not run stayed as they were, and reordering the
    // rows would break the numbers.
    struct Step {
        bool outerEnabled, innerEnabled;
        unsigned key, state;
        int outer, inner, shell;
    } steps[] = {
        {true, false, GDK_KEY_Escape, 0, 1, 0, 0},           // disabled inner defers to outer
        {true, true, GDK_KEY_Escape, 0, 1, 1, 0},            // enabled inner takes it
        {false, false, GDK_KEY_Escape, 0, 1, 1, 1},          // none enabled: the shell
        {false, false, GDK_KEY_Left, GDK_MOD1_MASK, 1, 1, 2},  // Alt+Left is back too
        {true, false, GDK_KEY_Back, 0, 2, 1, 2},             // the Back key
        {true, false, GDK_KEY_Left, 0, 2, 1, 2},             // a plain arrow is not
    };
    for (const auto& step : steps) {
        outerHandler.setEnabled(step.outerEnabled);
        innerHandler.setEnabled(step.innerEnabled);
        sendKey(window, step.key, step.state);
        EXPECT_EQ(outer, step.outer) << "key " << step.key;
        EXPECT_EQ(inner, step.inner) << "key " << step.key;
        EXPECT_EQ(shell, step.shell) << "key " << step.key;
    }
    // The last step left the outer handler enabled and the inner one disabled, so the outer count
    // goes from 2 to 3.
    sendClick(window, 5, 5, 8);  // the mouse's back button
    EXPECT_EQ(outer, 3);
}

// A text field above a button, with the focus on the field's frame and editing not yet started.
// The window is declared first because the back dispatcher takes it when constructed, and members
// are destroyed in reverse, so the dispatcher goes before the window.
struct FieldWindow {
    Gtk::Window window;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 12};
    int submits = 0;
    MTextField field{MTextField::Options{.label = "Name"}, nullptr, [this](const std::string&) { ++submits; }};
    MButton below{"Below", [] {}};
    // The callback uses shellBacks, which is initialised after this member, so it may run only
    // once the fixture is complete.
    BackDispatcher back{window, [this] { ++shellBacks; }};
    int shellBacks = 0;

    FieldWindow() {
        column.pack_start(field, Gtk::PACK_SHRINK);
        column.pack_start(below, Gtk::PACK_SHRINK);
        column.set_valign(Gtk::ALIGN_START);
        window.add(column);
        showWindow(window);
        field.frame().grab_focus();
        settle();
    }
};

TEST(TextField, OnlyPrintableKeysAndEnterStartEditingFromTheFrame) {
    const struct {
        const char* name;
        unsigned key, state;
        bool editing;
        const char* text;
    } rows[] = {
        {"letter", GDK_KEY_a, 0, true, "a"},
        {"space", GDK_KEY_space, 0, true, " "},
        {"non-ASCII", GDK_KEY_eacute, 0, true, "é"},
        {"Enter", GDK_KEY_Return, 0, true, ""},
        {"Delete", GDK_KEY_Delete, 0, false, ""},
        {"BackSpace", GDK_KEY_BackSpace, 0, false, ""},
        {"Ctrl+A", GDK_KEY_a, GDK_CONTROL_MASK, false, ""},
        {"Alt+A", GDK_KEY_a, GDK_MOD1_MASK, false, ""},
    };
    for (const auto& row : rows) {
        // A new window for each row keeps text and editing state from carrying over to the next
        // key.
        FieldWindow w;
        sendKey(w.window, row.key, row.state);
        EXPECT_EQ(w.field.editing(), row.editing) << row.name;
        // A printable key both opens the editor and is typed into it, while Enter opens it and
        // leaves the text empty.
        EXPECT_EQ(w.field.text(), row.text) << row.name;
    }
}

TEST(TextField, EditingEndsWithDownBackOrEnterEachInItsOwnWay) {
    {
        FieldWindow w;
        sendKey(w.window, GDK_KEY_b);
        // The first key opened the editor; the second must be added after it. If opening selected
        // the typed letter, the text would be "c" instead of "bc".
        sendKey(w.window, GDK_KEY_c);
        EXPECT_EQ(w.field.text(), "bc");
        sendKey(w.window, GDK_KEY_Down);
        EXPECT_FALSE(w.field.editing());
        EXPECT_TRUE(w.below.has_focus()) << "Down leaves editing and moves to the control below";
    }
    {
        FieldWindow w;
        sendKey(w.window, GDK_KEY_x);
        sendKey(w.window, GDK_KEY_Escape);
        EXPECT_FALSE(w.field.editing());
        EXPECT_TRUE(w.field.frame().has_focus());
        EXPECT_EQ(w.shellBacks, 0) << "back while editing only stops editing";
        // With editing over, the same key is no longer used up by the field and reaches the shell.
        sendKey(w.window, GDK_KEY_Escape);
        EXPECT_EQ(w.shellBacks, 1);
    }
    {
        FieldWindow w;
        // The first Enter only opens the editor and the second submits and closes it, so the count
        // is 1 and not 2.
        sendKey(w.window, GDK_KEY_Return);
        sendKey(w.window, GDK_KEY_Return);
        EXPECT_EQ(w.submits, 1);
        EXPECT_FALSE(w.field.editing());
        w.field.setText("server.example");
        // The caret is counted in characters and size() in bytes; they agree at 14 because the
        // text is plain ASCII. With the caret at the end, the next Right has no text left to
        // cross.
        EXPECT_EQ(w.field.editor().get_position(), static_cast<int>(std::string("server.example").size()));
        sendKey(w.window, GDK_KEY_Right);
        EXPECT_TRUE(w.field.clearButton().has_focus()) << "the arrow toward the line end reaches clear";
        sendKey(w.window, GDK_KEY_Left);
        EXPECT_TRUE(w.field.frame().has_focus());
    }
}

TEST(Confirm, EscapeAnswersNoAndConfirmAnswersYes) {
    Gtk::Window window;
    showWindow(window);
    for (bool viaEscape : {true, false}) {
        // Empty means no answer yet, which a plain bool could not tell apart from a no.
        std::optional<bool> answer;
        Gtk::Window* dialog = confirm(window,
                                      ConfirmOptions{"Discard what you typed?", "Leaving now throws away the changes.",
                                                     "Discard", "Keep editing"},
                                      [&](bool yes) { answer = yes; });
        // Keys are sent only after the dialog is on screen, since its focus is what receives them.
        ASSERT_TRUE(test::waitUntil([&] { return dialog->get_mapped(); }));
        if (viaEscape) {
            sendKey(*dialog, GDK_KEY_Escape);
        } else {
            // Cancel has the focus at first; the confirm button sits after it.
            auto* cancel = dynamic_cast<MButton*>(dialog->get_focus());
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->label(), "Keep editing");
            auto* buttons = dynamic_cast<Gtk::Box*>(cancel->get_parent());
            ASSERT_NE(buttons, nullptr);
            // The confirm button is found by its place as the last child of the box, so a change
            // in the order of the buttons breaks this lookup; the label check below would show it.
            auto* discard = dynamic_cast<MButton*>(buttons->get_children().back());
            ASSERT_NE(discard, nullptr);
            EXPECT_EQ(discard->label(), "Discard");
            discard->grab_focus();
            sendKey(*dialog, GDK_KEY_Return);
        }
        // The callback holds a reference to this round's answer, so it has to run before the loop
        // body ends.
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, !viaEscape);
        settle();
    }
}

TEST(MoreActions, NoneOneOrAMenuThatReturnsFocus) {
    int runs = 0;
    // Every action adds to the same counter, so the labels tell the actions apart and the counter
    // tells only how many ran.
    auto action = [&](std::string key, bool enabled = true) {
        return MoreAction{key, "Label " + key, IconName::star, [&] { ++runs; }, enabled, std::nullopt};
    };
    {
        // With no actions there is nothing to press: no button is made and the widget hides
        // itself.
        MoreActions none({}, "More", false, ButtonKind::secondary, false);
        EXPECT_EQ(none.button(), nullptr);
        EXPECT_FALSE(none.get_visible());
    }
    {
        // A single action needs no menu, so the button carries that action's label instead of
        // "More".
        MoreActions one({action("a")}, "More", false, ButtonKind::secondary, false);
        ASSERT_NE(one.button(), nullptr);
        EXPECT_EQ(one.button()->label(), "Label a");
    }
    Gtk::Window window;
    MoreActions many({action("a"), action("b", false), action("c")}, "More", false,
                     ButtonKind::secondary, false);
    many.set_valign(Gtk::ALIGN_START);
    many.set_halign(Gtk::ALIGN_START);
    window.add(many);
    showWindow(window);
    EXPECT_EQ(many.button()->label(), "More");
    many.button()->grab_focus();
    sendKey(window, GDK_KEY_Return);
    ASSERT_TRUE(test::waitUntil([&] { return many.menuOpen(); }));
    // The disabled action still gets a row, which is why three are expected; it just cannot be
    // run.
    const auto rows = many.menuRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[1]->hasPrimaryAction()) << "a disabled row has no action";
    // The row is clicked directly, without pointer coordinates. Opening the menu ran no action, so
    // the count becomes exactly 1.
    rows[2]->clicked();
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(test::waitUntil([&] { return !many.menuOpen(); }));
    EXPECT_TRUE(many.button()->has_focus());
}

// The registry's side as the application model keeps it.
class GuardRegistry final : public LeaveGuardRegistry {
public:
    unsigned long long registerLeaveGuard() override {
        // A new guard starts without unsaved changes. Numbers only go up from 1, so a late call
        // with an old number cannot touch a newer guard.
        flags[next] = false;
        return next++;
    }
    void setLeaveGuardDirty(unsigned long long guard, bool dirty) override {
        // Writing through the index operator would create a missing entry, so a guard already
        // removed could come back and count as unsaved for good. Unknown numbers are ignored
        // instead.
        if (flags.contains(guard)) flags[guard] = dirty;
    }
    void unregisterLeaveGuard(unsigned long long guard) override { flags.erase(guard); }
    bool anyUnsaved() const {
        return std::any_of(flags.begin(), flags.end(), [](const auto& entry) { return entry.second; });
    }

    std::map<unsigned long long, bool> flags;
    unsigned long long next = 1;
};

TEST(ChangeGuard, OnlyRealChangesCountAsUnsaved) {
    GuardRegistry guards;
    {
        // The inner scope ends the guard's life before the last check, because its destructor is
        // what removes the entry.
        ChangeGuard guard(guards, "start");
        EXPECT_EQ(guards.flags.size(), 1u);
        EXPECT_FALSE(guards.anyUnsaved());
        guard.update("started");
        EXPECT_TRUE(guards.anyUnsaved());
        // The comparison is with the text given at construction, not with the previous update.
        guard.update("start");
        EXPECT_FALSE(guards.anyUnsaved()) << "an edit undone back to the start text asks nothing";
        // The guard is left with unsaved changes on purpose, so the check after the scope shows
        // that even such a guard is removed.
        guard.update("changed");
    }
    EXPECT_TRUE(guards.flags.empty()) << "a guard that left the screen no longer holds the move";
}

TEST(RightToLeft, SwitchingMirrorsTheNavBarAtOnceAndBack) {
    Gtk::Window window;
    NavBar bar(NavBar::Options{[] {}, false, 800});
    bar.set_valign(Gtk::ALIGN_START);
    window.add(bar);
    showWindow(window, 800, 200);
    auto backX = [&] {
        int x = 0, y = 0;
        bar.backButton().translate_coordinates(window, 0, 0, x, y);
        // The middle of the button is compared with 400, half the window's 800 pixels, so its side
        // is clear whatever its width.
        return x + bar.backButton().get_allocated_width() / 2;
    };
    EXPECT_LT(backX(), 400);
    // The default direction reaches widgets that have none of their own, so the bar already on
    // screen has to mirror without being rebuilt.
    Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
    settle();
    // The condition never holds, so this gives the main loop 50 milliseconds to lay the bar out
    // again before its position is read.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_GT(backX(), 400) << "back moves to the right edge";
    EXPECT_EQ(bar.backButton().get_direction(), Gtk::TEXT_DIR_RTL);
    // This checks the way back and also restores the direction that tests running later in this
    // process start from.
    Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
    settle();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_LT(backX(), 400);
}

}  // namespace
}  // namespace zuno
