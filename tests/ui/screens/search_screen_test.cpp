// The search screen in the shell over the model on real services, driven with keys: typing
// finds titles, nothing found names the query, a result opened and left gets the focus back,
// and a metadata server that is off never shows a people section.

#include "ui/screens/search_screen.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/screen_harness.h"
#include "support/window_queries.h"
#include "ui/language_switch.h"

namespace zuno::test {
namespace {

class SearchScreenTest : public testing::Test {
protected:
    void SetUp() override {
        model.model().acceptDisclaimer();
        playlistId = model.startAtHome();
        model.model().showSearch();
        ASSERT_TRUE(screen.settle());
    }

    void type(const std::string& text) {
        for (char c : text) screen.press(gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
        ASSERT_TRUE(screen.settle());
    }

    bool shows(const std::string& text) { return screen.showsPart(text); }

    ModelHarness model;
    std::string playlistId;
    ScreenHarness screen{{model.model(), model.clock(), [this] { return model.runUntilIdle(); }}};
};

TEST_F(SearchScreenTest, TypedLettersFindTitlesAndAnOpenedTitleGetsTheFocusBack) {
    ASSERT_NE(dynamic_cast<SearchScreen*>(screen.screen()), nullptr);
    EXPECT_TRUE(shows("by name, genre or cast")) << "the hint shows while the field is empty";

    type("film");
    EXPECT_EQ(model.state().search.query, "film") << "the field sends what is typed";
    EXPECT_FALSE(shows("People")) << "no metadata server, no people";
    const auto movie = model.item(ModelHarness::movieId(playlistId, 11));
    Gtk::Widget* tile = screen.find(movie.title.str());
    ASSERT_NE(tile, nullptr);

    tile->grab_focus();
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::detail);

    model.model().back();
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::search);
    EXPECT_TRUE(screen.waitUntil([&] {
        Gtk::Widget* focused = screen.focused();
        return focused != nullptr && focused->get_name() == SearchScreen::titleKey(movie);
    })) << "the opened title has the focus again";
    EXPECT_EQ(model.state().search.query, "film") << "the query stays";
}

TEST_F(SearchScreenTest, NothingFoundNamesTheQueryInItsOwnDirection) {
    type("zzz");
    // The query sits between first-strong isolates, so it keeps its direction in any sentence.
    EXPECT_TRUE(shows("Nothing matches \u201C\u2068zzz\u2069\u201D"));
    EXPECT_TRUE(shows("Try another spelling"));
}

// Pictures of the results in English and Arabic (mirrored), each control named for a screen
// reader.
TEST_F(SearchScreenTest, PicturesOfTheResults) {
    for (const char* language : {"en", "ar"}) {
        applyLanguage(language);
        // Left and shown again, so the screen is built in the new language and direction.
        model.model().back();
        ASSERT_TRUE(screen.settle());
        model.model().showSearch();
        model.model().setSearchQuery("o");
        ASSERT_TRUE(screen.settle());
        EXPECT_TRUE(screen.screenshot(artefactsDir() / (std::string("search-") + language + "-1280x800.png")));
        for (Gtk::Widget* button : findByRole(screen.window(), ATK_ROLE_PUSH_BUTTON)) {
            if (!button->get_mapped()) continue;
            EXPECT_FALSE(accessibleName(*button).empty()) << G_OBJECT_TYPE_NAME(button->gobj());
        }
    }
    applyLanguage("en");
}

}  // namespace
}  // namespace zuno::test
