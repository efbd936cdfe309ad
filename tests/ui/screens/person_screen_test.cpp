// The person screen in the shell over the model on real services and a loopback metadata
// server: the chips a filmography offers and what they keep, the count that ignores them, the
// states of a person the server does not know or cannot be reached for, and the focus back on
// the title that was opened, with the filter at All again.

#include "ui/screens/person_screen.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/fake_metadata_server.h"
#include "ui/controls/art_tile.h"
#include "support/screen_harness.h"
#include "support/window_queries.h"
#include "ui/language_switch.h"

namespace zuno::test {
namespace {

// A person who acted in both films and the series of the model harness's playlist, and directed
// the first film.
constexpr const char* kFilmography = R"({
  "person": {"id": 7, "name": "Pat Doe", "department": "Acting"},
  "credits": [
    {"tmdbId": 501, "kind": "MOVIE", "title": "Film", "role": "Director, Writer", "departments": ["Acting", "Directing"],
     "keys": ["film"]},
    {"tmdbId": 502, "kind": "MOVIE", "title": "Other Film", "year": 2020, "role": "Lead", "departments": ["Acting"],
     "posterUrl": "https://image.example.org/other.jpg", "keys": ["other film"]},
    {"tmdbId": 503, "kind": "SERIES", "title": "Show", "role": "Host", "departments": ["Acting"], "keys": ["show"]}
  ]
})";

// Member order matters here: the metadata server is built first because the model takes its base
// URL, and the screen harness comes last because it borrows the model and its clock. Destruction
// runs the other way, so the screen goes before the model it draws from.
class PersonScreenTest : public testing::Test {
protected:
    void SetUp() override {
        model.model().acceptDisclaimer();
        playlistId = model.startAtHome();
    }

    // Goes through search each time and hands over the same name whatever the id, so any other
    // name on the screen must come from the server's answer. A failed ASSERT in here ends only
    // this helper; the calling test runs on.
    void openPerson(long long id) {
        model.model().showSearch();
        model.model().openSearchPerson(PersonResult{.id = id, .name = "Pat Doe"});
        ASSERT_TRUE(screen.settle());
        ASSERT_NE(dynamic_cast<PersonScreen*>(screen.screen()), nullptr);
    }

    bool shows(const std::string& text) { return screen.showsPart(text); }

    // The titles of the grid's tiles on show.
    std::vector<std::string> tiles() {
        // Built in a fixed order, films 10 and 11 and then series 20, so comparing the result
        // shows which tiles are visible, not how the grid sorts them.
        std::vector<std::string> titles;
        for (const char* id : {"10", "11"}) {
            const auto item = model.item(ModelHarness::movieId(playlistId, std::stoi(id)));
            // A tile can be found and still be hidden, so only a mapped one counts as on show.
            if (auto* tile = screen.find(item.title.str()); tile && tile->get_mapped()) titles.push_back(item.title.str());
        }
        const auto show = model.item(ModelHarness::seriesId(playlistId, 20));
        if (auto* tile = screen.find(show.title.str()); tile && tile->get_mapped()) titles.push_back(show.title.str());
        return titles;
    }

    FakeMetadataServer metadata{"127.0.0.2"};
    ModelHarness model{{}, std::nullopt, metadata.baseUrl()};
    std::string playlistId;
    // The callback lets the screen harness run the model until it is idle whenever it settles.
    ScreenHarness screen{{model.model(), model.clock(), [this] { return model.runUntilIdle(); }}};
};

TEST_F(PersonScreenTest, ChipsNarrowTheTitlesWhileTheCountKeepsAllOfThem) {
    metadata.answer("person", "7", kFilmography);
    openPerson(7);
    // U+2068 and U+2069 are the Unicode isolates around an inserted value, which keep its text
    // direction from disturbing the sentence. They are part of the expected string.
    EXPECT_TRUE(shows("3 titles in \u2068My TV\u2069"));
    EXPECT_TRUE(shows("Acting"));
    EXPECT_EQ(tiles(), (std::vector<std::string>{"Film", "Other Film", "Show"}));
    for (const char* chip : {"All", "Movies", "Series", "Directing"}) {
        EXPECT_NE(screen.find(chip), nullptr) << chip;
    }

    ASSERT_TRUE(screen.click("Series"));
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(tiles(), (std::vector<std::string>{"Show"}));
    EXPECT_TRUE(shows("3 titles in \u2068My TV\u2069")) << "the count ignores the filter";

    // Series is still chosen at this point. Film is a movie, so seeing it alone proves that
    // Directing replaces the earlier chip; both together would leave no tile.
    ASSERT_TRUE(screen.click("Directing"));
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(tiles(), (std::vector<std::string>{"Film"}));
    auto* film = dynamic_cast<ArtTile*>(screen.find("Film"));
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->item().caption, "\u2068Director, Writer\u2069") << "the credit's roles caption the tile";
}

// Movies leaves two of the three titles, so finding three after going back tells a reset filter
// from a kept one.
TEST_F(PersonScreenTest, AnOpenedTitleGetsTheFocusBackWithTheFilterAtAll) {
    metadata.answer("person", "7", kFilmography);
    openPerson(7);
    ASSERT_TRUE(screen.click("Movies"));
    ASSERT_TRUE(screen.settle());
    Gtk::Widget* tile = screen.find("Other Film");
    ASSERT_NE(tile, nullptr);
    tile->grab_focus();
    ASSERT_EQ(screen.focused(), tile);
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::detail);

    model.model().back();
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::person);
    // The focused widget is compared by name, not with the earlier pointer, since the tile may
    // have been built again. The wait allows for focus that arrives after the model has settled.
    EXPECT_TRUE(screen.waitUntil([&] {
        Gtk::Widget* focused = screen.focused();
        return focused != nullptr && accessibleName(*focused) == "Other Film";
    }));
    EXPECT_EQ(tiles().size(), 3u) << "the filter is back at All";
}

TEST_F(PersonScreenTest, UnknownAndUnreachablePeopleSayWhy) {
    // No answer was set for id 8, which makes this the unknown person; the failure below is the
    // unreachable one.
    openPerson(8);
    EXPECT_TRUE(shows("TMDB has no details for this person."));
    EXPECT_FALSE(shows("Titles are found by their name and year")) << "no hint without a filmography";

    metadata.fail(503);
    model.model().back();
    ASSERT_TRUE(screen.settle());
    openPerson(9);
    Gtk::Widget* retry = screen.find("Retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(screen.waitUntil([&] { return screen.focused() == retry; })) << "Retry takes the focus";

    // Failure mode ends and the answer is in place before the key press, so the retry has
    // something to fetch.
    metadata.fail(0);
    metadata.answer("person", "9", R"({"person": {"id": 9, "name": "Sam Roe"}, "credits": []})");
    // The failure made the metadata server's gate wait; the user retries once it has passed.
    model.clock().advance(300'000);
    // Return reaches Retry only because the wait above saw it take the focus.
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    EXPECT_TRUE(shows("Sam Roe"));
    // The hint appears even though the credits are empty: an answered filmography is enough,
    // unlike for the unknown person above.
    EXPECT_TRUE(shows("Titles are found by their name and year"));
}

TEST_F(PersonScreenTest, PicturesInEnglishAndArabic) {
    metadata.answer("person", "7", kFilmography);
    const auto dir = artefactsDir();
    for (const char* language : {"en", "ar"}) {
        // Set before the screen is opened, so that its texts are read in this language.
        applyLanguage(language);
        openPerson(7);
        EXPECT_TRUE(screen.screenshot(dir / (std::string("person-") + language + "-1280x800.png")));
        for (Gtk::Widget* button : findByRole(screen.window(), ATK_ROLE_PUSH_BUTTON)) {
            // Hidden buttons are skipped; each visible one needs an accessible name, and a failure
            // prints its widget type.
            if (!button->get_mapped()) continue;
            EXPECT_FALSE(accessibleName(*button).empty()) << G_OBJECT_TYPE_NAME(button->gobj());
        }
        model.model().back();
        ASSERT_TRUE(screen.settle());
    }
    // The language is not held by the fixture, so it is put back for the tests that follow.
    applyLanguage("en");
}

}  // namespace
}  // namespace zuno::test
