// The first screens a user meets, in the shell's frame over the model on real services: what
// each shows, that every control has a name a screen reader can speak, and a picture of each in
// English and Arabic at 1280×720 and 1920×1080 kept in ui-artefacts/.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "state/app_model.h"
#include "state/model_harness.h"
#include "ui/controls/surface.h"
#include "ui/language_switch.h"
#include "ui/screens/screen_frame.h"
#include "ui/screens/screen_registry.h"
#include "ui_test_support.h"

namespace zuno::test {
namespace {

namespace fs = std::filesystem;

fs::path artefacts() {
    const fs::path dir = fs::path(ZUNO_BIN_DIR).parent_path() / "ui-artefacts";
    fs::create_directories(dir);
    return dir;
}

// The whole window as drawn now.
void writePicture(Gtk::Window& window, const fs::path& file) {
    const int width = window.get_allocated_width();
    const int height = window.get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS) << file;
    cairo_surface_destroy(surface);
}

void noteAfterPaint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

// Until the window has laid out and painted a frame.
void waitForPaint(Gtk::Window& window) {
    GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
    bool painted = false;
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(noteAfterPaint), &painted);
    window.queue_draw();
    waitUntil([&] { return painted; });
    g_signal_handler_disconnect(clock, handler);
}

// Every surface shown (buttons, tiles, rows, chips) and what a screen reader reads for it.
void collectUnnamed(Gtk::Widget& widget, std::vector<std::string>& unnamed) {
    if (!widget.get_mapped()) return;
    if (auto* surface = dynamic_cast<Surface*>(&widget)) {
        auto accessible = surface->get_accessible();
        const std::string name = accessible ? accessible->get_name() : "";
        if (name.empty()) unnamed.push_back(G_OBJECT_TYPE_NAME(widget.gobj()) + std::string(" ") + widget.get_name());
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) collectUnnamed(*child, unnamed);
    }
}

class FirstScreens : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        applyLanguage(GetParam());
        frame = std::make_unique<ScreenFrame>(
            ScreenContext::Parts{.model = harness.model(), .window = window, .clock = harness.clock()},
            installedScreens());
        window.add(*frame);
        showWindow(window, 1280, 720);
    }
    void TearDown() override {
        window.remove();
        frame.reset();
        applyLanguage("en");
    }

    bool settleModel() {
        const bool idle = harness.runUntilIdle();
        settle();
        return idle;
    }

    // The screen at both sizes, each picture checked for unnamed controls.
    void picture(const std::string& name) {
        for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
            window.resize(width, height);
            waitUntil([&] { return window.get_allocated_width() == width && window.get_allocated_height() == height; });
            // Screens lay out again on the loop turn after a resize, then draw.
            waitUntil([] { return false; }, std::chrono::milliseconds(150));
            waitForPaint(window);
            writePicture(window, artefacts() / ("first-" + name + "-" + GetParam() + "-" + std::to_string(width) +
                                                "x" + std::to_string(height) + ".png"));
            std::vector<std::string> unnamed;
            collectUnnamed(window, unnamed);
            EXPECT_TRUE(unnamed.empty()) << name << ": " << testing::PrintToString(unnamed);
        }
        window.resize(1280, 720);
        settle();
    }

    ModelHarness harness;
    Gtk::Window window;
    std::unique_ptr<ScreenFrame> frame;
};

TEST_P(FirstScreens, EachScreenIsDrawnWithNamedControls) {
    EXPECT_EQ(frame->choice().kind, ScreenKind::disclaimer);
    picture("disclaimer");
    harness.model().acceptDisclaimer();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::startup);
    picture("startup");
    harness.start();
    settle();
    EXPECT_EQ(frame->choice().kind, ScreenKind::profilePicker);
    picture("picker-empty");
    harness.model().editProfile(std::nullopt);
    ASSERT_TRUE(settleModel());
    picture("editor-new");
    const Profile ana = harness.createProfile("Ana");
    harness.createProfile("Bo");
    harness.model().back();
    ASSERT_TRUE(settleModel());
    picture("picker");
    harness.model().editProfile(ana);
    ASSERT_TRUE(settleModel());
    picture("editor");
    harness.model().back();
    harness.model().showAbout();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::about);
    picture("about");
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstScreens, testing::Values("en", "ar"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace zuno::test
