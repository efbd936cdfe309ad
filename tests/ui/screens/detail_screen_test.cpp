// The detail screen in the shell over the model on real services, a loopback provider and a
// loopback metadata server: a movie's page with its crew, cast, people and related rails, a
// cast member opened with the keyboard alone and the focus back on them; a series' page with
// its season chips and the focus on the episode the user came back from; pictures in English
// and Arabic.

#include "ui/screens/detail_screen.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/fake_metadata_server.h"
#include "support/screen_harness.h"
#include "support/window_queries.h"
#include "ui/controls/m_button.h"
#include "ui/language_switch.h"

namespace zuno::test {
namespace {

// "Film" as the metadata server knows it: three cast members, a director, a trailer.
constexpr const char* kFilm = R"({"source":"search","media":{
  "tmdbId": 603, "kind": "MOVIE", "title": "Film", "overview": "Someone learns what the world is.",
  "releaseDate": "1999-03-31", "rating": 8.13, "genres": ["Action", "Science Fiction"], "runtimeMinutes": 136,
  "tagline": "Welcome to the real world.",
  "cast": [{"id": 71, "name": "Ann Lead", "role": "Neo"}, {"id": 72, "name": "Bo Second", "role": "Morpheus"},
           {"id": 73, "name": "Cy Third", "role": "Trinity"}],
  "crew": [{"id": 74, "name": "Dee Maker", "role": "Director"}],
  "trailerUrl": "https://www.youtube.com/watch?v=abc"}})";

// A credits answer for a person who also worked on "Other Film".
std::string person(long long id, const std::string& name) {
    return R"({"person": {"id": )" + std::to_string(id) + R"(, "name": ")" + name +
           R"(", "department": "Acting"}, "credits": [
      {"tmdbId": 502, "kind": "MOVIE", "title": "Other Film", "year": 2020, "role": "Lead", "departments": ["Acting"],
       "keys": ["other film"]}]})";
}

constexpr const char* kRelated = R"({"similar": [{"tmdbId": 502, "kind": "MOVIE", "title": "Other Film", "keys": ["other film"]}],
  "recommendations": []})";

// Two seasons of "Show": three episodes in the first, two in the second.
constexpr const char* kTwoSeasons = R"j({"info":{"plot":"Series plot"},"episodes":{
  "1":[{"id":"301","episode_num":1,"season":1,"title":"Pilot","container_extension":"mp4"},
       {"id":"302","episode_num":2,"season":1,"title":"Second","container_extension":"mp4"},
       {"id":"303","episode_num":3,"season":1,"title":"Third","container_extension":"mp4"}],
  "2":[{"id":"401","episode_num":1,"season":2,"title":"Return","container_extension":"mp4"},
       {"id":"402","episode_num":2,"season":2,"title":"Finale","container_extension":"mp4"}]}})j";

void eachWidget(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
    visit(root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) eachWidget(*child, visit);
    }
}

// The mapped widget with that widget name anywhere on the page, scrolled into view or not.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    Gtk::Widget* found = nullptr;
    eachWidget(root, [&](Gtk::Widget& widget) {
        if (found == nullptr && widget.get_mapped() && widget.get_name() == name) found = &widget;
    });
    return found;
}

class DetailScreenTest : public testing::Test {
protected:
    void SetUp() override {
        model.provider.setAction("get_series_info", kTwoSeasons);
        metadata.answer("lookup", "Film", kFilm);
        metadata.answer("person", "71", person(71, "Ann Lead"));
        metadata.answer("person", "72", person(72, "Bo Second"));
        metadata.answer("person", "74", person(74, "Dee Maker"));
        metadata.answer("related", "movie:603", kRelated);
        // A related title is shown once its match in the playlist is sure: here "Other Film"
        // was looked up before under the id the related answer names.
        metadata.answer("lookup", "Other Film",
                        R"({"source":"search","media":{"tmdbId":502,"kind":"MOVIE","title":"Other Film","overview":"","genres":[]}})");
        model.model().acceptDisclaimer();
        playlistId = model.startAtHome();
    }
    void TearDown() override { applyLanguage("en"); }

    void open(const CatalogItem& item) {
        model.model().selectHomeItem(item);
        ASSERT_TRUE(screen.settle());
        ASSERT_NE(detail(), nullptr);
    }
    DetailScreen* detail() { return dynamic_cast<DetailScreen*>(screen.screen()); }

    // Some mapped label of the page, above or below the fold, holds `text`.
    bool shows(const std::string& text) {
        bool found = false;
        eachWidget(screen.window(), [&](Gtk::Widget& widget) {
            auto* label = dynamic_cast<Gtk::Label*>(&widget);
            if (label != nullptr && label->get_mapped() && std::string(label->get_text()).find(text) != std::string::npos) {
                found = true;
            }
        });
        return found;
    }
    std::string focusedKey() {
        Gtk::Widget* focused = screen.focused();
        return focused == nullptr ? std::string() : std::string(focused->get_name());
    }
    // Presses `key` until the control named `name` has the focus (at most `limit` times).
    bool pressUntil(unsigned key, const std::string& name, int limit = 30) {
        for (int i = 0; i < limit && focusedKey() != name; ++i) {
            screen.press(key);
            screen.settle();
        }
        return focusedKey() == name;
    }
    // The middle of `widget` lies within the middle half of the window.
    static bool centred(Gtk::Widget& widget) {
        Gtk::Widget* top = widget.get_toplevel();
        int x = 0;
        int y = 0;
        if (top == nullptr || !widget.translate_coordinates(*top, 0, 0, x, y)) return false;
        const int middle = y + widget.get_allocated_height() / 2;
        const int height = top->get_allocated_height();
        return middle > height / 4 && middle < height * 3 / 4;
    }

    FakeMetadataServer metadata{"127.0.0.2"};
    ModelHarness model{{}, std::nullopt, metadata.baseUrl()};
    std::string playlistId;
    ScreenHarness screen{{model.model(), model.clock(), [this] { return model.runUntilIdle(); }}};
};

TEST_F(DetailScreenTest, AMoviePageWithCrewCastPeopleAndRelatedTitles) {
    const auto film = model.item(ModelHarness::movieId(playlistId, 10));
    const auto other = model.item(ModelHarness::movieId(playlistId, 11));
    open(other);
    model.model().back();
    open(film);
    for (const char* text : {"Movie", "1999  ·  Action · Science Fiction", "★ 8.1 / 10", "Welcome to the real world.",
                             "Key crew", "Top billed cast", "More with", "More from", "Similar Titles",
                             "This product uses the TMDB API but is not endorsed or certified by TMDB.",
                             "Movie · Provider library"}) {
        EXPECT_TRUE(shows(text)) << text;
    }
    EXPECT_NE(screen.find("Bo Second: titles in this playlist"), nullptr);
    const std::string related = "similar-titles-title-" + other.id.str();
    EXPECT_NE(named(screen.window(), related), nullptr) << "the playlist's match of a related title";
    EXPECT_NE(named(screen.window(), "more-71-" + other.id.str()), nullptr) << "the lead actor's other title";
    EXPECT_EQ(focusedKey(), "detail-play") << "the primary button has the focus when the page opens";

    // Keys only: down to the cast, across to the second member, open them, and back.
    ASSERT_TRUE(pressUntil(GDK_KEY_Down, "cast-71"));
    ASSERT_TRUE(pressUntil(GDK_KEY_Right, "cast-72", 3));
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::person);
    EXPECT_EQ(model.state().person->credit.id, 72);

    screen.press(GDK_KEY_Escape);
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::detail);
    ASSERT_TRUE(screen.waitUntil([&] { return focusedKey() == "cast-72"; })) << focusedKey();
    EXPECT_TRUE(screen.waitUntil([&] { return centred(*screen.focused()); })) << "scrolled to the middle";
}

TEST_F(DetailScreenTest, ASeriesPageWithSeasonsAndTheFocusEpisode) {
    const auto show = model.item(ModelHarness::seriesId(playlistId, 20));
    open(show);
    for (const char* chip : {"All (5)", "Season 1 (3)", "Season 2 (2)"}) EXPECT_NE(screen.find(chip), nullptr) << chip;
    EXPECT_TRUE(shows("Downloads wait in a queue and use one connection at a time."));
    EXPECT_EQ(detail()->episodeRail().size(), 3u) << "a never watched series opens on its first season";
    auto* play = dynamic_cast<MButton*>(named(screen.window(), "continue-series"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->label(), "Play");

    ASSERT_TRUE(screen.click("Season 2 (2)"));
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(detail()->episodeRail().size(), 2u);
    ASSERT_TRUE(screen.click("All (5)"));
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(detail()->episodeRail().size(), 5u);

    // Open the last episode, come back: the series opens on its season with the focus on it.
    const auto finale = model.item(ModelHarness::episodeId(playlistId, 402));
    model.model().selectEpisode(finale);
    ASSERT_TRUE(screen.settle());
    screen.press(GDK_KEY_Escape);
    ASSERT_TRUE(screen.settle());
    ASSERT_NE(detail(), nullptr);
    EXPECT_EQ(model.state().detail.focusEpisodeId, finale.id.str());
    EXPECT_EQ(detail()->episodeRail().size(), 2u) << "the focus episode's season";
    ASSERT_TRUE(screen.waitUntil([&] { return focusedKey() == DetailScreen::episodeKey(finale); })) << focusedKey();
}

TEST_F(DetailScreenTest, PicturesInEnglishAndArabic) {
    const auto dir = artefactsDir();
    const auto film = model.item(ModelHarness::movieId(playlistId, 10));
    const auto show = model.item(ModelHarness::seriesId(playlistId, 20));
    for (const char* language : {"en", "ar"}) {
        applyLanguage(language);
        for (const auto& [item, name] : {std::pair{film, "movie"}, std::pair{show, "series"}}) {
            open(item);
            EXPECT_TRUE(screen.screenshot(dir / (std::string("detail-") + name + "-" + language + "-1280x800.png")));
            for (Gtk::Widget* button : findByRole(screen.window(), ATK_ROLE_PUSH_BUTTON)) {
                if (!button->get_mapped()) continue;
                EXPECT_FALSE(accessibleName(*button).empty()) << G_OBJECT_TYPE_NAME(button->gobj());
            }
            model.model().back();
            ASSERT_TRUE(screen.settle());
        }
    }
}

}  // namespace
}  // namespace zuno::test
