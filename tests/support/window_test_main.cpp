// The entry point of the window tests: GTK on the test's virtual display, the real theme and the
// input-mode hook installed once, as start-up does.

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "ui/input/input_mode.h"
#include "ui/theme/theme.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery, which may run without a display) needs no window.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    int gtkArgc = 1;
    Gtk::Main kit(gtkArgc, argv);
    zuno::theme::installTheme(Gdk::Screen::get_default());
    zuno::watchInputMode();
    return RUN_ALL_TESTS();
}
