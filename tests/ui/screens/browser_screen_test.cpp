// The provider browser in the shell over the model on real services: browsing with keys only,
// the layout per window width, coming back to a title deep in a large grid, the channel list
// with the programme on now, and its live preview on the real engine.

#include "ui/screens/browser_screen.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "player/live_preview.h"
#include "player/library_playback_engine.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/screen_harness.h"
#include "support/test_clips.h"
#include "support/window_queries.h"
#include "support/xmltv_time.h"
#include "ui/language_switch.h"
#include "ui/screens/channel_list.h"
#include "ui/theme/theme.h"

namespace zuno::test {
namespace {

// `count` movies, the even ones in "Drama" (8) and the odd ones in "Comedy" (9).
std::string movies(int count) {
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) json += ",";
        json += R"({"stream_id":)" + std::to_string(1000 + i) + R"(,"name":"Movie )" + std::to_string(i) +
                R"(","category_id":")" + (i % 2 == 0 ? "8" : "9") + R"(","container_extension":"mp4"})";
    }
    return json + "]";
}

class BrowserScreenTest : public testing::Test {
protected:
    void start(int movieCount, int width = 1280) {
        model.provider.setAction("get_vod_categories",
                                 R"j([{"category_id":"8","category_name":"Drama"},{"category_id":"9","category_name":"Comedy"}])j");
        model.provider.setAction("get_vod_streams", movies(movieCount));
        model.model().acceptDisclaimer();
        playlistId = model.startAtHome();
        screen.resize(width, 800);
        model.model().browseActivePlaylist();
        ASSERT_TRUE(screen.settle());
    }

    ProviderBrowserScreen* browser() { return dynamic_cast<ProviderBrowserScreen*>(screen.screen()); }

    bool shows(const std::string& text) {
        const auto texts = screen.texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }

    std::string focusedLabel() {
        Gtk::Widget* focused = screen.focused();
        return focused == nullptr ? std::string() : accessibleName(*focused);
    }

    bool focusOn(const std::string& name) {
        Gtk::Widget* widget = screen.find(name);
        if (widget == nullptr) return false;
        widget->grab_focus();
        return widget->has_focus();
    }

    ModelHarness model;
    std::string playlistId;
    ScreenHarness screen{{model.model(), model.clock(), [this] { return model.runUntilIdle(); }}};
};

TEST_F(BrowserScreenTest, KeysAloneBrowseMoviesFilterOpenATitleAndComeBackToIt) {
    start(40, 1440);
    ASSERT_NE(browser(), nullptr);
    EXPECT_EQ(model.state().browse.library, Library::LIVE) << "a playlist opens on its live channels";

    ASSERT_TRUE(focusOn("Movies"));
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().browse.library, Library::MOVIES);
    ASSERT_NE(browser()->posterGrid(), nullptr) << "movies show as a poster grid";
    EXPECT_TRUE(shows("Movie 0"));

    // The category panel lists the categories with their badges; choosing one filters.
    ASSERT_TRUE(focusOn("Comedy"));
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    ASSERT_TRUE(model.state().browse.categoryId.has_value());
    EXPECT_TRUE(model.state().browse.categoryId->ends_with(":9")) << *model.state().browse.categoryId;
    EXPECT_FALSE(shows("Movie 0")) << "only comedies are left";

    // The filter field sends what is typed.
    Gtk::Widget* field = screen.find("Search movies");
    ASSERT_NE(field, nullptr);
    field->grab_focus();
    for (char c : std::string("Movie 1")) screen.press(gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(model.state().browse.query, "Movie 1");
    ASSERT_TRUE(screen.waitUntil([&] { return shows("Movie 13"); }));

    // Open the second tile with the arrows and Enter, then come back with Escape.
    ASSERT_TRUE(focusOn("Movie 1"));
    screen.press(GDK_KEY_Right);
    ASSERT_TRUE(screen.settle());
    const std::string chosen = focusedLabel();
    ASSERT_FALSE(chosen.empty());
    ASSERT_NE(chosen, "Movie 1") << "the arrow moved the focus";
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::detail);
    model.model().back();
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::browsePlaylist);
    EXPECT_TRUE(screen.waitUntil([&] { return focusedLabel() == chosen; })) << "the focus is back on " << chosen;
    EXPECT_EQ(model.state().browse.query, "Movie 1") << "the filter stays";
}

TEST_F(BrowserScreenTest, ComingBackToATitleDeepInALargeGridShowsItsRowWithBoundedTiles) {
    start(5000, 1280);
    model.model().selectLibrary(Library::MOVIES);
    ASSERT_TRUE(screen.settle());
    const auto& items = model.state().browse.items->get();
    ASSERT_EQ(items.size(), 5000U);
    const int index = 4321;
    model.model().selectCategoryItem(items[index], index);
    ASSERT_TRUE(screen.settle());
    ASSERT_EQ(model.state().navigation.route, AppRoute::detail);
    model.model().back();
    ASSERT_TRUE(screen.settle());

    const std::string title = model.state().browse.items->get()[index].title.str();
    ASSERT_TRUE(screen.waitUntil([&] { return focusedLabel() == title; })) << "focused: " << focusedLabel();
    VirtualGrid* grid = browser()->posterGrid();
    ASSERT_NE(grid, nullptr);
    Gtk::Widget* tile = grid->tileAt(index);
    ASSERT_NE(tile, nullptr);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(tile->translate_coordinates(*grid, 0, 0, x, y));
    // In view, give or take the pixel the scroll offset rounds to.
    EXPECT_GE(y, -1);
    EXPECT_LE(y + tile->get_allocated_height(), grid->get_allocated_height() + 1) << "the row is in view";
    EXPECT_LT(grid->pooledTiles(), 120U) << "tiles are made for the view, not for 5 000 titles";
}

// Where the categories, the tabs and the preview panel go at each width (and at a larger text).
TEST_F(BrowserScreenTest, LayoutFollowsTheWindowWidth) {
    struct Case {
        int width;
        double textScale;
        bool panel;
        bool tabsInBar;
        bool preview;
    };
    const Case cases[] = {
        {800, 1.0, false, false, false},  {1000, 1.0, false, false, true}, {1150, 1.0, false, false, true},
        {1250, 1.0, true, false, true},   {1440, 1.0, true, true, true},   {1000, 1.25, false, false, false},
    };
    start(30, 1440);
    for (const char* language : {"en", "ar"}) {
        applyLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(c.width) + " at " + std::to_string(c.textScale));
            theme::installTheme(Gdk::Screen::get_default(), c.textScale);
            model.model().back();
            ASSERT_TRUE(screen.settle());
            screen.resize(c.width, 800);
            ASSERT_TRUE(screen.settle());
            model.model().browseActivePlaylist();
            ASSERT_TRUE(screen.settle());
            ProviderBrowserScreen* shown = browser();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->layout().panel, c.panel);
            EXPECT_EQ(shown->categoryPanel() != nullptr && shown->categoryPanel()->get_mapped(), c.panel);
            EXPECT_EQ(shown->layout().tabsInBar, c.tabsInBar);
            ASSERT_NE(shown->tabs(), nullptr);
            EXPECT_EQ(shown->tabs()->is_ancestor(*shown->navigationBar()), c.tabsInBar) << "the tabs sit in the bar";
            ASSERT_NE(shown->channels(), nullptr);
            Gtk::Widget* panel = shown->channels()->previewPanel();
            EXPECT_EQ(panel != nullptr && panel->get_mapped(), c.preview);
            if (c.panel) {
                // The category panel is at the start edge: the right in Arabic.
                int x = 0;
                int y = 0;
                ASSERT_TRUE(shown->categoryPanel()->translate_coordinates(*shown, 0, 0, x, y));
                const bool atRight = x > shown->get_allocated_width() / 2;
                EXPECT_EQ(atRight, std::string(language) == "ar");
            } else {
                shown->openDrawer();
                ASSERT_TRUE(screen.settle());
                EXPECT_TRUE(shown->drawerOpen());
                if (std::string(language) == "en") {
                    EXPECT_TRUE(shows("All channels"));
                }
                screen.press(GDK_KEY_Escape);
                ASSERT_TRUE(screen.settle());
            }
            const std::string file = std::string("browser-") + language + "-" + std::to_string(c.width) +
                                     (c.textScale > 1 ? "-large-text" : "") + ".png";
            EXPECT_TRUE(screen.screenshot(artefactsDir() / file));
            for (Gtk::Widget* button : findByRole(screen.window(), ATK_ROLE_PUSH_BUTTON)) {
                if (!button->get_mapped()) continue;
                EXPECT_FALSE(accessibleName(*button).empty()) << G_OBJECT_TYPE_NAME(button->gobj());
            }
            model.model().selectLibrary(Library::MOVIES);
            ASSERT_TRUE(screen.settle());
            VirtualGrid* grid = browser()->posterGrid();
            ASSERT_NE(grid, nullptr);
            // The first tile, ring and all, lies inside the grid at its start edge in both
            // directions: mirrored columns keep the tile's own width.
            ASSERT_TRUE(screen.waitUntil([&] {
                return grid->tileAt(0) != nullptr && grid->tileAt(0)->get_allocated_width() > 1;
            }));
            Gtk::Widget* first = grid->tileAt(0);
            int x = 0;
            int y = 0;
            ASSERT_TRUE(first->translate_coordinates(*grid, 0, 0, x, y));
            EXPECT_GE(x, 0);
            const int end = x + first->get_allocated_width();
            EXPECT_LE(end, grid->get_allocated_width());
            const int startGap = std::string(language) == "ar" ? grid->get_allocated_width() - end : x;
            EXPECT_EQ(startGap, 0) << "the first column starts at the start edge";
            EXPECT_TRUE(screen.screenshot(artefactsDir() / ("movies-" + file)));
        }
    }
    theme::installTheme(Gdk::Screen::get_default(), 1.0);
    applyLanguage("en");
}

// A guide whose channels are named by the streams' own ids: the row of channel 1 shows what is
// on now, and the guide dialog of a narrow window says what is on now and next.
TEST_F(BrowserScreenTest, ChannelRowsShowTheProgrammeOnNowFromTheGuide) {
    const long long now = epochMs(model.clock().now());
    const auto at = [](long long ms) { return xmltvTime(ms); };
    // Long programmes: the virtual clock moves on while the playlist imports.
    const long long hour = 3600LL * 1000;
    const long long day = 24 * hour;
    model.provider.setBody("/xmltv.php",
                           "<?xml version=\"1.0\"?><tv><channel id=\"1\"><display-name>One</display-name></channel>"
                           "<programme start=\"" + at(now - hour) + "\" stop=\"" + at(now + 20 * day) +
                               "\" channel=\"1\"><title>Morning News</title></programme>"
                               "<programme start=\"" + at(now + 20 * day) + "\" stop=\"" + at(now + 21 * day) +
                               "\" channel=\"1\"><title>Weather</title></programme></tv>",
                           "application/xml");
    start(4, 800);
    ASSERT_NE(browser()->channels(), nullptr);
    ASSERT_TRUE(screen.waitUntil([&] { return shows("001 · Morning News"); }))
        << "the row shows the programme on now; guide keys " << model.state().guide.guide.get().size()
        << ", clock moved " << (epochMs(model.clock().now()) - now) / hour << " h";
    EXPECT_FALSE(shows("002 · ")) << "a channel without programmes shows only its number";
    ASSERT_TRUE(screen.click("Show the guide for \u2068One\u2069"));
    ASSERT_TRUE(browser()->channels()->guideOpen());
    // The dialog is a window of its own.
    auto dialogShows = [](const std::string& text) {
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            if (!window->get_visible() || window->get_transient_for() == nullptr) continue;
            for (const auto& shown : visibleTexts(*window)) {
                if (shown.find(text) != std::string::npos) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(screen.waitUntil([&] { return dialogShows("Now · ") && dialogShows("Morning News"); }));
    EXPECT_TRUE(dialogShows("Next · No programme information"));
    screen.press(GDK_KEY_Escape);
    ASSERT_TRUE(screen.settle());

    // The star beside a row is its own button: it marks the channel and plays nothing.
    ASSERT_TRUE(screen.click("Toggle favorite \u2068Two\u2069"));
    EXPECT_TRUE(model.state().home.favoriteIds.get().contains(ModelHarness::liveId(playlistId, 2)));
    EXPECT_EQ(model.state().navigation.route, AppRoute::browsePlaylist);
}

TEST_F(BrowserScreenTest, WideWindowsPreviewAChannelFirstAndPlayItSecond) {
    start(4, 1150);
    ASSERT_NE(browser()->channels(), nullptr);
    EXPECT_TRUE(screen.waitUntil([&] { return shows("001"); })) << "channels carry their number padded to three digits";
    ASSERT_TRUE(focusOn("One"));
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    EXPECT_TRUE(browser()->channels()->previewing()) << "the first choice previews";
    EXPECT_TRUE(shows("Click it again for the full player."));
    screen.press(GDK_KEY_Escape);
    ASSERT_TRUE(screen.settle());
    EXPECT_FALSE(browser()->channels()->previewing()) << "the first back stops the preview";
    EXPECT_EQ(model.state().navigation.route, AppRoute::browsePlaylist);
    ASSERT_TRUE(focusOn("One"));
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(model.state().navigation.route, AppRoute::player) << "the second choice plays";
}

// The program's engine, loaded from the built player library as the program loads it, without
// sound; it tells the test when the full player (any session that is not the preview's) opens.
class WatchedEngine final : public PlaybackEngine {
public:
    std::unique_ptr<PlaybackSession> open(SessionOptions options) override {
        options.silent = true;
        if (options.bufferBytes == previewBufferBytes) {
            ++previewOpens;
        } else if (onFullOpen) {
            onFullOpen();
        }
        return library_.open(std::move(options));
    }
    std::unique_ptr<VideoSurface> makeView() override { return library_.makeView(); }
    std::string unavailableReason() override { return library_.unavailableReason(); }

    int previewOpens = 0;
    std::function<void()> onFullOpen;

private:
    LibraryPlaybackEngine library_{std::string(ZUNO_BIN_DIR) + "/lib/libzuno-player.so"};
};

// The preview panel of a wide window on the real engine, the channel streamed by the loopback
// provider: the first choice plays the channel in the panel, back stops it, and the second
// choice closes the preview before the full player opens the same channel.
TEST(BrowserLivePreviewTest, ThePanelPlaysTheChosenChannelUntilBackOrTheFullPlayer) {
    if (!testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
    ModelHarness model;
    WatchedEngine engine;
    const std::string stream = "/live/user/secret/1.ts";
    model.provider.setFile(stream, testClips()->ts, "video/mp2t");
    model.model().acceptDisclaimer();
    model.startAtHome();
    ScreenHarness screen{{model.model(), model.clock(), [&model] { return model.runUntilIdle(); }},
                         installedScreens(),
                         {.width = 1440, .height = 900, .playbackEngine = &engine}};
    auto channels = [&screen]() -> LiveChannels* {
        auto* browser = dynamic_cast<ProviderBrowserScreen*>(screen.screen());
        return browser != nullptr ? browser->channels() : nullptr;
    };
    auto choose = [&screen](const std::string& name) {
        Gtk::Widget* row = screen.find(name);
        if (row == nullptr) return false;
        row->grab_focus();
        screen.press(GDK_KEY_Return);
        return screen.settle();
    };
    auto playsInThePanel = [&] {
        LivePreview* preview = channels() != nullptr ? channels()->livePreview() : nullptr;
        return preview != nullptr && preview->controller().state() == PreviewState::playing &&
               preview->video() != nullptr && preview->video()->framesDrawn() > 2;
    };

    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        applyLanguage(language);
        model.model().back();
        ASSERT_TRUE(screen.settle());
        model.model().browseActivePlaylist();
        ASSERT_TRUE(screen.settle());
        ASSERT_NE(channels(), nullptr);
        LivePreview* preview = channels()->livePreview();
        ASSERT_NE(preview, nullptr) << "a wide window has the live preview in its panel";
        EXPECT_EQ(preview->controller().state(), PreviewState::idle) << "nothing plays before a choice";
        ASSERT_TRUE(preview->controller().channel().has_value()) << "the shown channel's logo";

        const int opensBefore = engine.previewOpens;
        ASSERT_TRUE(choose("One"));
        EXPECT_EQ(engine.previewOpens, opensBefore + 1);
        ASSERT_TRUE(screen.waitUntil(playsInThePanel)) << "the chosen channel never played in the panel";
        EXPECT_GE(model.provider.server().requestCount(stream), 1U);
        EXPECT_EQ(model.state().navigation.route, AppRoute::browsePlaylist);
        EXPECT_TRUE(screen.screenshot(artefactsDir() / (std::string("browser-live-preview-") + language + ".png")));

        screen.press(GDK_KEY_Escape);
        ASSERT_TRUE(screen.settle());
        EXPECT_EQ(preview->controller().state(), PreviewState::idle) << "the first back stops the preview";
        EXPECT_EQ(preview->controller().session(), nullptr);
        EXPECT_EQ(model.state().navigation.route, AppRoute::browsePlaylist);
    }
    applyLanguage("en");
    model.model().back();
    ASSERT_TRUE(screen.settle());
    model.model().browseActivePlaylist();
    ASSERT_TRUE(screen.settle());

    // With the keys alone: the panel follows the focus while nothing is previewed, and a channel
    // whose picture has not come yet shows its logo under the spinner.
    ASSERT_NE(screen.find("One"), nullptr);
    screen.find("One")->grab_focus();
    ASSERT_FALSE(channels()->previewing());
    screen.press(GDK_KEY_Down);
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(channels()->shownChannelTitle(), "Two");
    EXPECT_EQ(channels()->livePreview()->controller().state(), PreviewState::idle);
    screen.press(GDK_KEY_Return);
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(channels()->livePreview()->controller().channel()->title.str(), "Two");
    EXPECT_NE(channels()->livePreview()->controller().state(), PreviewState::idle);
    EXPECT_FALSE(channels()->livePreview()->controller().shown()) << "the logo until the first picture";
    EXPECT_TRUE(screen.screenshot(artefactsDir() / "browser-live-preview-loading-en.png"));
    // Its stream is missing: opened again on the reconnect schedule (1 s, 2 s, ... 5 s of the
    // clock, which moves only by hand here), then the panel says it cannot be previewed.
    const auto failed = [&] { return channels()->livePreview()->controller().state() == PreviewState::failed; };
    for (int step = 0; step < 60 && !failed(); ++step) {
        model.clock().advance(500);
        screen.waitUntil(failed, std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(failed());
    ASSERT_TRUE(screen.settle());
    EXPECT_EQ(model.provider.server().requestCount("/live/user/secret/2.ts"), 6U) << "the first open and five more";
    EXPECT_TRUE(screen.shows("This channel could not be previewed."));
    EXPECT_TRUE(screen.screenshot(artefactsDir() / "browser-live-preview-failed-en.png"));
    screen.press(GDK_KEY_Escape);
    ASSERT_TRUE(screen.settle());
    screen.press(GDK_KEY_Up);
    ASSERT_TRUE(screen.settle());

    // Preview, then choose the same channel again: the full player opens it, the preview's
    // player gone by then (providers that allow one connection).
    ASSERT_TRUE(choose("One"));
    ASSERT_TRUE(screen.waitUntil(playsInThePanel));
    bool fullOpened = false;
    bool previewStillOpen = false;
    engine.onFullOpen = [&] {
        fullOpened = true;
        if (LiveChannels* list = channels(); list != nullptr && list->livePreview() != nullptr) {
            previewStillOpen = list->livePreview()->controller().session() != nullptr;
        }
    };
    ASSERT_TRUE(choose("One"));
    EXPECT_EQ(model.state().navigation.route, AppRoute::player);
    EXPECT_TRUE(fullOpened);
    EXPECT_FALSE(previewStillOpen);
    engine.onFullOpen = nullptr;
}

}  // namespace
}  // namespace zuno::test
