// The search screen in the shell's frame over the model on real services, driven with keys:
// typing finds titles, nothing found names the query, a result opened and left gets the focus
// back, and a metadata server that is off never shows a people section.

#include "ui/screens/search_screen.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "state/app_model.h"
#include "state/model_harness.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/state_message.h"
#include "ui/language_switch.h"
#include "ui/screens/screen_frame.h"
#include "ui/screens/screen_registry.h"
#include "ui_test_support.h"

namespace zuno::test {
namespace {

// The first mapped widget named `name` under `widget`.
Gtk::Widget* findNamed(Gtk::Widget& widget, const std::string& name) {
    if (!widget.get_mapped()) return nullptr;
    if (widget.get_name() == name) return &widget;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

// Every mapped label's text under `widget`, joined by new lines.
void collectTexts(Gtk::Widget& widget, std::string& texts) {
    if (!widget.get_mapped()) return;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts += label->get_text() + "\n";
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) collectTexts(*child, texts);
    }
}

// The window as drawn now, kept in ui-artefacts/ beside the build's programs.
void writePicture(Gtk::Window& window, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(ZUNO_BIN_DIR).parent_path() / "ui-artefacts";
    std::filesystem::create_directories(dir);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window.get_allocated_width(),
                                                          window.get_allocated_height());
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, (dir / name).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

class SearchScreenTest : public testing::Test {
protected:
    void SetUp() override {
        harness.model().acceptDisclaimer();
        playlistId = harness.startAtHome();
        frame = std::make_unique<ScreenFrame>(
            ScreenContext::Parts{.model = harness.model(), .window = window, .clock = harness.clock()},
            installedScreens());
        window.add(*frame);
        showWindow(window, 1280, 720);
        harness.model().showSearch();
        settleAll();
    }

    void TearDown() override {
        window.remove();
        frame.reset();
    }

    void settleAll() {
        ASSERT_TRUE(harness.runUntilIdle());
        settle();
        frame->refresh();
        settle();
    }

    void type(const std::string& text) {
        for (char c : text) sendKey(window, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
        settleAll();
    }

    std::string visibleTexts() {
        std::string texts;
        collectTexts(*frame, texts);
        return texts;
    }

    ModelHarness harness;
    std::string playlistId;
    Gtk::Window window;
    std::unique_ptr<ScreenFrame> frame;
};

TEST_F(SearchScreenTest, TypedLettersFindTitlesAndAnOpenedTitleGetsTheFocusBack) {
    ASSERT_NE(dynamic_cast<SearchScreen*>(frame->screen()), nullptr);
    EXPECT_NE(visibleTexts().find("by name, genre or cast"), std::string::npos) << "the hint shows while empty";

    type("film");
    EXPECT_EQ(harness.state().search.query, "film") << "the field sends what is typed";
    const auto movie = harness.item(ModelHarness::movieId(playlistId, 11));
    const std::string key = SearchScreen::titleKey(movie);
    auto* tile = findNamed(*frame, key);
    ASSERT_NE(tile, nullptr) << visibleTexts();
    EXPECT_EQ(visibleTexts().find("People"), std::string::npos) << "no metadata server, no people";

    tile->grab_focus();
    sendKey(window, GDK_KEY_Return);
    settleAll();
    ASSERT_EQ(harness.state().navigation.route, AppRoute::detail);

    harness.model().back();
    settleAll();
    ASSERT_EQ(harness.state().navigation.route, AppRoute::search);
    ASSERT_TRUE(waitUntil([&] {
        auto* focused = window.get_focus();
        return focused != nullptr && focused->get_name() == key;
    })) << "the opened title has the focus again";
    EXPECT_EQ(harness.state().search.query, "film") << "the query stays";
}

TEST_F(SearchScreenTest, NothingFoundNamesTheQueryInItsOwnDirection) {
    type("zzz");
    const std::string texts = visibleTexts();
    // The query sits between first-strong isolates, so it keeps its direction in any sentence.
    EXPECT_NE(texts.find("Nothing matches \u201C\u2068zzz\u2069\u201D"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Try another spelling"), std::string::npos);
}

// Pictures of the results in English and Arabic (mirrored), to look at.
TEST_F(SearchScreenTest, PicturesOfTheResults) {
    for (const char* language : {"en", "ar"}) {
        applyLanguage(language);
        // Left and shown again, so the screen is built in the new language and direction.
        harness.model().back();
        settleAll();
        harness.model().showSearch();
        harness.model().setSearchQuery("o");
        settleAll();
        waitUntil([] { return false; }, std::chrono::milliseconds(150));
        window.queue_draw();
        settle();
        writePicture(window, std::string("search-") + language + "-1280x720.png");
    }
    applyLanguage("en");
}

}  // namespace
}  // namespace zuno::test
