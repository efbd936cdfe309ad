// The screen harness and the window queries the screen tests rely on: one screen over the real
// model, texts only when drawn, controls found by their accessible names and roles, clicks and
// keys through the real event path, and pictures that include OpenGL content.

#include "support/screen_harness.h"

#include <algorithm>
#include <filesystem>

#include <epoxy/gl.h>
#include <gdk/gdkkeysyms.h>
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/glarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/temp_dir.h"
#include "support/window_input.h"
#include "support/window_queries.h"
#include "ui/controls/m_button.h"

namespace zuno::test {
namespace {

// A screen with a heading, a button that shows the settings, a disabled button and a text
// scrolled far out of view.
class SampleScreen : public Screen {
public:
    explicit SampleScreen(ScreenContext& context) : Screen("sample"), context_(context) {
        heading_.set_text("Sample heading");
        pack_start(heading_, Gtk::PACK_SHRINK);
        pack_start(settings_, Gtk::PACK_SHRINK);
        pack_start(disabled_, Gtk::PACK_SHRINK);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        auto* spacer = Gtk::make_managed<Gtk::Label>("");
        // With 3000 pixels of spacer in a viewport about 200 high, the label after it starts far
        // below the visible part until someone scrolls.
        spacer->set_size_request(-1, 3000);
        column->pack_start(*spacer, Gtk::PACK_SHRINK);
        column->pack_start(*Gtk::make_managed<Gtk::Label>("Far below"), Gtk::PACK_SHRINK);
        scroller_.add(*column);
        scroller_.set_size_request(-1, 200);
        pack_start(scroller_, Gtk::PACK_SHRINK);
        show_all_children();
    }
    // The harness calls update() after a change only when it includes one of these slices;
    // navigation is enough because the route is all that update() reads.
    SliceMask slices() const override { return {Slice::navigation}; }
    void update(const AppModel& model) override {
        // Both texts are set from the state alone, so repeated updates, or one with every slice,
        // give the same heading.
        heading_.set_text(model.state().navigation.route == AppRoute::settings ? "On settings" : "Sample heading");
    }

private:
    ScreenContext& context_;
    Gtk::Label heading_;
    // The lambda goes through context_ only when the button is clicked, so the screen must live as
    // long as the button, which it does as its owner.
    MButton settings_{"Open settings", [this] { context_.model().showSettings(); }};
    MButton disabled_{"Not now", [] {}, MButton::Options{.enabled = false}};
    Gtk::ScrolledWindow scroller_;
};

TEST(ScreenHarness, OneScreenOverTheModelAnsweredAsTheUserSeesIt) {
    ModelHarness model;
    model.model().acceptDisclaimer();
    model.startAtHome();
    // The harness keeps references to the model and its clock. The ModelHarness is declared first
    // and so destroyed last, which lets the harness destructor still remove its listener.
    ScreenHarness harness({model.model(), model.clock(), [&] { return model.runUntilIdle(); }},
                          [](ScreenContext& context, const ScreenChoice&) { return std::make_unique<SampleScreen>(context); },
                          ScreenChoice{});
    const auto texts = harness.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sample heading"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Far below"), texts.end()) << "scrolled out of view";

    Gtk::Widget* disabled = harness.find("Not now");
    // The assertion ends the test here on a missing control, before the pointer is dereferenced
    // below.
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(sensitive(*disabled));
    EXPECT_EQ(accessibleRole(*disabled), ATK_ROLE_PUSH_BUTTON);
    ASSERT_NE(harness.find("Open settings"), nullptr);
    EXPECT_TRUE(sensitive(*harness.find("Open settings")));

    // A click reaches the button through the window, the model moves, the screen follows.
    ASSERT_TRUE(harness.click("Open settings"));
    // No wait is needed: click() has already settled the model and the window when it returns.
    EXPECT_EQ(model.state().navigation.route, AppRoute::settings);
    const auto after = harness.texts();
    EXPECT_NE(std::find(after.begin(), after.end(), "On settings"), after.end());

    // The disabled button is packed directly after this one, so it would be the next stop for Tab
    // if insensitive widgets took focus.
    harness.find("Open settings")->grab_focus();
    harness.press(GDK_KEY_Tab);
    EXPECT_NE(harness.focusedName(), "Not now") << "Tab passes a disabled button by";
}

TEST(WindowQueries, PicturesComeFromTheServerWithOpenGlContent) {
    Gtk::Window window;
    Gtk::GLArea area;
    bool drew = false;
    // The false at the end connects the handler ahead of the widget's default one, and returning
    // true marks the drawing as done. GTK has made the area's context current by the time the
    // handler runs.
    area.signal_render().connect(
        [&](const Glib::RefPtr<Gdk::GLContext>&) {
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drew = true;
            return true;
        },
        false);
    window.add(area);
    showWindow(window, 200, 120);
    // A display without a usable OpenGL context never calls the render handler, so running out of
    // time skips the test; has_error() tells a failed context from an area that was just not
    // drawn.
    if (!waitUntil([&] { return drew; }, std::chrono::seconds(3))) {
        GTEST_SKIP() << "no OpenGL on this display: " << (area.has_error() ? "context error" : "not drawn");
    }
    // The flag is set while the frame is still being rendered, so the loop gets a moment more to
    // bring it to the screen before the picture is taken.
    pause(std::chrono::milliseconds(50));
    TempDir dir;
    const auto file = dir / "gl.png";
    ASSERT_TRUE(screenshot(window, file));
    auto picture = Gdk::Pixbuf::create_from_file(file.string());
    ASSERT_EQ(picture->get_width(), 200);
    // This is the pixel at column 100, row 60, the centre of the 200 by 120 window. Rows are
    // stepped by the rowstride because a pixbuf may pad them; with three channels the column lies
    // 300 bytes into its row.
    const guint8* pixel = picture->get_pixels() + 60 * picture->get_rowstride() + 100 * picture->get_n_channels();
    // The clear colour is pure red, 255, 0, 0; the bounds accept small deviations but not a black,
    // white or grey area.
    EXPECT_GT(pixel[0], 200);
    EXPECT_LT(pixel[1], 40);
    EXPECT_LT(pixel[2], 40);
}

}  // namespace
}  // namespace zuno::test
