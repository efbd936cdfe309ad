// The states of the small controls as the user and assistive technology meet them: chosen,
// enabled and disabled rows, chips and tabs, a check box that toggles, a decision row that
// stacks when narrow, bars that clamp, and the names read out for banners, the logo and the
// spinner.

#include <string>

#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "support/window_input.h"
#include "support/window_queries.h"
#include "ui/controls/checkbox_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/decision_row.h"
#include "ui/controls/m_banner.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_chip.h"
#include "ui/controls/m_tab.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/rail_entry.h"
#include "ui/controls/spinner.h"
#include "ui/controls/tmdb_logo.h"
#include "ui/theme/palette.h"

namespace zuno {
namespace {

// Puts real controls into a shown window, works them with simulated clicks and keys, and reads the
// result back from the control itself and from its accessible object. Both views are checked
// because a control can look right and still be announced wrongly. Callbacks write into local
// counters or lists, which shows whether an action ran and how often. The window must be shown
// before input is sent or sizes are measured, since layout happens only then.
bool hasState(Gtk::Widget& widget, AtkStateType state) {
    AtkStateSet* states = atk_object_ref_state_set(gtk_widget_get_accessible(widget.gobj()));
    const bool has = states != nullptr && atk_state_set_contains_state(states, state);
    // The state set was handed over with a reference of its own, so it is released here, after the
    // answer has been taken from it.
    if (states != nullptr) g_object_unref(states);
    return has;
}

TEST(ControlStates, ChosenAndDisabledAreShownAndReadOut) {
    int runs = 0;
    // All six controls share this counter, so a single number tells whether any of them ran its
    // action.
    const auto count = [&runs] { ++runs; };
    MChip chip("Movies", true, count);
    MTab tab("Series", false, count);
    ChoiceRow chosenRow("Default", "", true, true, count);
    ChoiceRow disabledRow("Swapped", "", false, false, count);
    RailEntry entry("Favorites", IconName::star, "", false, count);
    MButton disabledButton("Remove", count, MButton::Options{.enabled = false});
    // The controls are of different classes; references to their common base let one loop check
    // them all.
    const struct {
        const char* what;
        Surface& control;
        bool selected, enabled;
    } rows[] = {{"chosen chip", chip, true, true},          {"other tab", tab, false, true},
                {"chosen row", chosenRow, true, true},      {"disabled row", disabledRow, false, false},
                {"rail entry", entry, false, true},         {"disabled button", disabledButton, false, false}};
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 4);
    for (const auto& row : rows) column.pack_start(row.control, Gtk::PACK_SHRINK);
    window.add(column);
    test::showWindow(window, 400, 500);
    for (const auto& row : rows) {
        EXPECT_EQ(row.control.selected(), row.selected) << row.what;
        EXPECT_EQ(test::sensitive(row.control), row.enabled) << row.what;
        EXPECT_FALSE(test::accessibleName(row.control).empty()) << row.what;
        // GTK's own sensitivity was checked above. This asks for the same fact through ATK, which
        // is where a screen reader gets it.
        EXPECT_EQ(hasState(row.control, ATK_STATE_ENABLED), row.enabled) << row.what << ", as assistive technology reads it";
        EXPECT_EQ(hasState(row.control, ATK_STATE_SELECTED), row.selected) << row.what << ", as assistive technology reads it";
    }
    // Choosing changes the state in place; a disabled row ignores clicks and keys.
    chip.setChosen(false);
    tab.setChosen(true);
    entry.setChosen(true);
    EXPECT_FALSE(chip.selected());
    EXPECT_TRUE(tab.selected());
    EXPECT_TRUE(entry.selected());
    EXPECT_FALSE(hasState(chip, ATK_STATE_SELECTED)) << "a reader that asks later hears the new state";
    EXPECT_TRUE(hasState(tab, ATK_STATE_SELECTED));
    test::clickWidget(disabledRow);
    test::clickWidget(disabledButton);
    disabledRow.grab_focus();
    EXPECT_FALSE(disabledRow.has_focus()) << "a disabled row takes no focus, so no key reaches it";
    // Zero also covers the three setChosen() calls: changing the state from code does not run the
    // action.
    EXPECT_EQ(runs, 0);
    // A row that is already chosen still runs its action. This click also proves that simulated
    // clicks arrive, without which the zero above would mean nothing.
    test::clickWidget(chosenRow);
    EXPECT_EQ(runs, 1);
}

TEST(ControlStates, ACheckBoxRowTogglesAndTellsItsOwner) {
    std::vector<bool> told;
    CheckboxRow row("Play the next episode", false, [&](bool on) { told.push_back(on); });
    Gtk::Window window;
    window.add(row);
    test::showWindow(window, 400, 100);
    test::clickWidget(row);
    // A key sent to the window goes to whichever widget has the focus, so the row needs it first.
    row.grab_focus();
    test::sendKey(window, GDK_KEY_space);
    // The click turns the row on and the space key turns it off again. The list shows that each
    // told the owner exactly once, with the new value.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(row.on());
    EXPECT_FALSE(row.selected());
}

TEST(ControlStates, ADecisionRowStandsSideBySideWhenWideAndStacksWhenNarrow) {
    MButton keep("Keep editing", [] {}), discard("Discard", [] {});
    DecisionRow decision(keep, discard);
    Gtk::Window window;
    window.add(decision);
    // The order matters: 500 follows 300, so the row must also find its way back from stacked to
    // side by side.
    const struct {
        int width;
        bool sideBySide;
    } rows[] = {{560, true}, {300, false}, {500, true}};
    for (const auto& row : rows) {
        // Only the first pass shows the window. The later ones resize it, so the same row has to
        // change its layout while in use.
        if (!window.get_mapped()) {
            test::showWindow(window, row.width, 200);
        } else {
            window.resize(row.width, 200);
        }
        // A resize is only a request that takes effect as the loop runs. The pause after it lets
        // the row settle inside the new width.
        test::waitUntil([&] { return window.get_allocated_width() == row.width; });
        test::pause(std::chrono::milliseconds(60));
        int kx = 0, ky = 0, dx = 0, dy = 0;
        // Both corners are converted to window coordinates, so they share an origin and can be
        // compared.
        keep.translate_coordinates(window, 0, 0, kx, ky);
        discard.translate_coordinates(window, 0, 0, dx, dy);
        if (row.sideBySide) {
            EXPECT_EQ(ky, dy) << row.width;
            // An odd width cannot be halved exactly, hence the tolerance of one pixel.
            EXPECT_NEAR(keep.get_allocated_width(), discard.get_allocated_width(), 1) << "equal widths at " << row.width;
        } else {
            EXPECT_GT(dy, ky) << "the first on top at " << row.width;
        }
    }
}

TEST(ControlStates, BarsClampAndMessagesAreNamedForAssistiveTechnology) {
    // 1.8 is clamped by the constructor and -0.5 by setValue(), so both ways in are covered. The
    // limits come out exactly, which makes plain equality good enough.
    ProgressBarM bar(1.8, 6, palette::accent, palette::line);
    EXPECT_EQ(bar.value(), 1.0);
    bar.setValue(-0.5);
    EXPECT_EQ(bar.value(), 0.0);
    // No value is a state of its own, not the same as an empty bar at 0.
    bar.setValue(std::nullopt);
    EXPECT_FALSE(bar.value().has_value()) << "indeterminate";

    MBanner banner(Tone::warning, "No guide cached", "Refresh the guide to see what is on.");
    // A search, because the name may hold more than the title.
    EXPECT_NE(test::accessibleName(banner).find("No guide cached"), std::string::npos);
    TmdbLogo logo;
    EXPECT_EQ(test::accessibleName(logo), "TMDB");
    // With the role of an image, the logo depends on its name to tell a listener what it shows.
    EXPECT_EQ(test::accessibleRole(logo), ATK_ROLE_IMAGE);
    Spinner spinner;
    EXPECT_EQ(test::accessibleName(spinner), "Loading");
}

}  // namespace
}  // namespace zuno
