// Switching the interface language in a real window under a virtual X server: Arabic mirrors the
// layout and GTK's own texts at once, and switching back restores both.

#include "ui/language_switch.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "support/loop_wait.h"
#include "ui/strings/strings.h"

namespace zuno {
namespace {

constexpr int kWindowWidth = 600;

// A window as a screen's navigation bar is built: a back button at the start of a horizontal box
// and a title that fills the rest with its text aligned to the start.
class LanguageSwitchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void SetUp() override {
        applyLanguage("en");
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), kWindowWidth, 80);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        back_ = gtk_button_new_with_label(currentStrings().back.c_str());
        title_ = gtk_label_new("Title");
        gtk_label_set_xalign(GTK_LABEL(title_), 0.0f);
        gtk_box_pack_start(GTK_BOX(box), back_, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), title_, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window_), box);
        gtk_widget_show_all(window_);
        ASSERT_TRUE(test::runLoopUntil([&] { return gtk_widget_get_allocated_width(window_) >= kWindowWidth; }));
    }

    void TearDown() override {
        gtk_widget_destroy(window_);
        applyLanguage("en");
    }

    int backX() const {
        GtkAllocation allocation;
        gtk_widget_get_allocation(back_, &allocation);
        return allocation.x;
    }

    // Where the title's text starts, in window coordinates.
    int titleTextX() const {
        int x = 0;
        int y = 0;
        gtk_label_get_layout_offsets(GTK_LABEL(title_), &x, &y);
        return x;
    }

    // Waits until the layout reflects the switch (allocation happens on the loop).
    bool waitForBackOn(bool rightSide) {
        return test::runLoopUntil([&] { return (backX() > kWindowWidth / 2) == rightSide; }, std::chrono::seconds(5));
    }

    GtkWidget* window_ = nullptr;
    GtkWidget* back_ = nullptr;
    GtkWidget* title_ = nullptr;
};

TEST_F(LanguageSwitchTest, ArabicMirrorsTheOpenWindowAndEnglishRestoresIt) {
    ASSERT_LT(backX(), kWindowWidth / 2);
    const int englishTitleX = titleTextX();
    const std::string gtkCancel = g_dgettext("gtk30", "_Cancel");

    EXPECT_EQ(applyLanguage("ar"), "ar");
    EXPECT_EQ(currentLanguage(), "ar");
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL);
    EXPECT_EQ(gtk_widget_get_direction(back_), GTK_TEXT_DIR_RTL);
    ASSERT_TRUE(waitForBackOn(true)) << "back stayed at x " << backX();
    EXPECT_GT(titleTextX(), englishTitleX) << "the title's text should move to the right edge";
    EXPECT_NE(currentStrings().back, stringTable("en").back);
    // GTK's own texts follow (its Arabic translations ship with GTK).
    EXPECT_NE(std::string(g_dgettext("gtk30", "_Cancel")), gtkCancel);

    EXPECT_EQ(applyLanguage("en"), "en");
    EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
    ASSERT_TRUE(waitForBackOn(false)) << "back stayed at x " << backX();
    EXPECT_EQ(titleTextX(), englishTitleX);
    EXPECT_EQ(std::string(g_dgettext("gtk30", "_Cancel")), gtkCancel);
}

TEST_F(LanguageSwitchTest, AnUnsupportedCodeSelectsEnglishLeftToRight) {
    applyLanguage("ar");
    ASSERT_TRUE(waitForBackOn(true));
    EXPECT_EQ(applyLanguage("xx"), "en");
    EXPECT_EQ(currentLanguage(), "en");
    EXPECT_EQ(&currentStrings(), &stringTable("en"));
    EXPECT_TRUE(waitForBackOn(false));
}

}  // namespace
}  // namespace zuno
