// The downloads screens on the real window over the model on real services: a movie and three
// episodes of the fake provider's media (made by ffmpeg), one slowed and one refused, go through
// the queue with its live rows, pause all and resume all, reorder, the movies and series tabs,
// the offline series screen with remove-all, and the finished movie played with the provider
// gone. Screenshots in English and Arabic land in the build's "ui-artefacts" directory.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "base/clock.h"
#include "data/downloads/download_repository.h"
#include "data/storage/user_repository.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "state/services.h"
#include "support/loop_wait.h"
#include "support/screen_harness.h"
#include "support/test_clips.h"
#include "support/window_input.h"
#include "support/window_queries.h"
#include "ui/controls/download_display.h"
#include "ui/input/input_mode.h"
#include "ui/language_switch.h"
#include "ui/strings/strings.h"

namespace zuno::test {
namespace {

const std::filesystem::path shots = artefactsDir();

// The first drawn control under `root` named `name`, or, with `prefix`, the first drawn button
// whose name starts with it.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name, bool prefix = false) {
    if (!prefix) {
        Gtk::Widget* widget = findByName(root, name);
        return widget != nullptr && widget->get_mapped() ? widget : nullptr;
    }
    for (Gtk::Widget* button : findByRole(root, ATK_ROLE_PUSH_BUTTON)) {
        if (button->get_mapped() && accessibleName(*button).rfind(name, 0) == 0) return button;
    }
    return nullptr;
}

class DownloadsScreenTest : public testing::Test {
protected:
    void SetUp() override {
        // A third episode, so a season has something left to do while the others finish.
        harness.provider.setAction("get_series_info",
                                   R"j({"info":{"plot":"Series plot"},"episodes":{"1":[
                           {"id":"301","episode_num":1,"title":"Pilot","container_extension":"mp4"},
                           {"id":"302","episode_num":2,"title":"Second","container_extension":"mp4"},
                           {"id":"303","episode_num":3,"title":"Third","container_extension":"mp4"}]}})j");
        harness.model().acceptDisclaimer();
        playlist = harness.startAtHome();
        screen = std::make_unique<ScreenHarness>(
            ScreenHarness::Model{harness.model(), harness.clock(), [this] { return harness.runUntilIdle(); }},
            installedScreens(), ScreenHarnessOptions{.width = 1280, .height = 860});
    }
    void TearDown() override {
        screen.reset();
        applyLanguage("en");
    }
    bool settleModel() { return screen->settle(); }
    std::optional<Download> download(const std::string& id) { return harness.model().downloadFor(id); }
    Gtk::Widget* named(const std::string& name, bool prefix = false) { return findNamed(screen->window(), name, prefix); }
    bool showsText(const std::string& text) { return screen->shows(text); }
    void activate(const std::string& name) { ASSERT_TRUE(screen->activate(name)) << name; }

    ModelHarness harness{AppModelOptions{.applyLanguage = [](std::string_view code) { return applyLanguage(code); }}};
    std::string playlist;
    std::unique_ptr<ScreenHarness> screen;
};

TEST_F(DownloadsScreenTest, TheQueueMovesLiveAndEveryTabShowsWhatIsFinished) {
    const auto& clips = testClips();
    if (!clips) GTEST_SKIP() << "ffmpeg is missing or could not make the clips";
    AppModel& model = harness.model();
    harness.provider.setFile("/movie/user/secret/10.mp4", clips->mp4, "video/mp4");
    // Slow enough that the queue is seen moving.
    harness.provider.failPath("/movie/user/secret/10.mp4", Fault::slow(4 * 1024, std::chrono::milliseconds(50)));
    harness.provider.setFile("/series/user/secret/301.mp4", clips->mp4, "video/mp4");
    harness.provider.setFile("/series/user/secret/302.mp4", clips->mp4, "video/mp4");
    harness.provider.failPath("/series/user/secret/303.mp4", Fault::httpStatus(403));

    const CatalogItem movie = harness.item(ModelHarness::movieId(playlist, 10));
    const CatalogItem series = harness.item(ModelHarness::seriesId(playlist, 20));
    // Episodes as the series page lists them (the catalog reads them when the series is opened).
    std::vector<CatalogItem> episodes;
    for (const auto& [id, title] : std::vector<std::pair<int, std::string>>{{301, "Pilot"}, {302, "Second"}, {303, "Third"}}) {
        CatalogItem episode;
        episode.id = ModelHarness::episodeId(playlist, id);
        episode.playlistId = playlist;
        episode.kind = ContentKind::EPISODE;
        episode.title = title;
        episode.remoteId = std::to_string(id);
        episode.extension = "mp4";
        episode.parentId = series.id;
        episode.seasonNumber = 1;
        episode.episodeNumber = id - 300;
        episodes.push_back(episode);
    }
    model.download({movie}, std::nullopt);
    model.download(episodes, series);
    model.showDownloads();
    model.selectDownloadTab(DownloadTab::queue);
    const bool started = waitUntil([&] { settleModel(); return named("Pause download") != nullptr; }, std::chrono::seconds(20));
    if (!started) {
        for (const auto& d : harness.state().downloads.downloads) ADD_FAILURE() << d.id << " " << name(d.state) << " " << d.bytesDownloaded << " " << d.error.value_or("");
        for (const auto& t : screen->texts()) ADD_FAILURE() << t;
    }
    ASSERT_TRUE(started);

    // The active card, the rows numbered from 2 and "Pause all".
    EXPECT_NE(named("Pause all"), nullptr);
    EXPECT_TRUE(showsText("2. Show · Pilot"));
    EXPECT_TRUE(showsText("Queue  4"));
    screen->screenshot(shots / "downloads-queue-en.png");

    // A game pad walks every control of the queue, each with its name.
    named("Pause all")->grab_focus();
    std::vector<std::string> walked;
    for (int i = 0; i < 12; ++i) {
        walked.push_back(screen->focusedName());
        sendGamepadKey(screen->window(), GDK_KEY_Tab);
    }
    EXPECT_TRUE(InputMode::gamepadNavigation());
    for (const auto& name : walked) EXPECT_FALSE(name.empty()) << "a control without a name";
    for (const std::string wanted : {"Pause download", "Cancel download, Film", "Download next, Show · Second",
                                     "Cancel download, Show · Third"}) {
        EXPECT_NE(std::find(walked.begin(), walked.end(), wanted), walked.end()) << wanted;
    }

    // A row under the focus keeps its widgets while the activity reports arrive.
    Gtk::Widget* cancelPilot = named("Cancel download, Show · Pilot");
    ASSERT_NE(cancelPilot, nullptr);
    cancelPilot->grab_focus();
    // The active transfer's progress ticks arrive in the activity.
    const auto moved = [&] { return harness.state().downloads.downloadActivity.live(*download(movie.id.str())).bytesDownloaded; };
    const long long before = moved();
    ASSERT_TRUE(waitUntil([&] { settleModel(); return moved() > before; }, std::chrono::seconds(20)));
    EXPECT_EQ(screen->window().get_focus(), cancelPilot) << "the row was rebuilt under the focus";

    // Reorder: the third episode is taken next.
    activate("Download next, Show · Third");
    ASSERT_TRUE(settleModel());
    const auto pending = model.pendingDownloads();
    ASSERT_GE(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, episodes[2].id.str()) << "moved to the front of the pending";

    // Pause all, then resume all.
    activate("Pause all");
    ASSERT_TRUE(waitUntil([&] { settleModel(); return named("Resume all") != nullptr; }));
    EXPECT_TRUE(model.pendingDownloads().empty());
    EXPECT_TRUE(showsText("Paused and failed"));
    activate("Resume all");
    ASSERT_TRUE(waitUntil([&] { settleModel(); return named("Pause all") != nullptr; }));

    // Everything ends: three finished, the refused one failed with its stored reason.
    ASSERT_TRUE(waitUntil(
        [&] {
            settleModel();
            return model.pendingDownloads().empty();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(download(episodes[2].id.str())->state, DownloadState::FAILED);
    EXPECT_TRUE(showsText("The provider refused the download (HTTP 403). Another device may be using the connection."));
    EXPECT_NE(named("Resume download, Show · Third"), nullptr);
    EXPECT_NE(named("Resume all"), nullptr);

    // Movies tab: the movie; series tab: the show with its two finished episodes.
    model.selectDownloadTab(DownloadTab::movies);
    ASSERT_TRUE(settleModel());
    EXPECT_NE(named("Film,", true), nullptr);
    screen->screenshot(shots / "downloads-movies-en.png");
    model.selectDownloadTab(DownloadTab::series);
    ASSERT_TRUE(settleModel());
    EXPECT_TRUE(showsText("2 episodes · " + sizeText(2 * download(episodes[0].id.str())->totalBytes)));
    EXPECT_TRUE(showsText("Ready to watch"));

    // The offline series screen in order, then remove-all goes back.
    activate(named("Show,", true) ? accessibleName(*named("Show,", true)) : "Show");
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(harness.state().navigation.route, AppRoute::offlineSeries);
    const auto texts = screen->texts();
    const auto pilot = std::find(texts.begin(), texts.end(), "Pilot");
    const auto third = std::find(texts.begin(), texts.end(), "Third");
    ASSERT_NE(pilot, texts.end());
    EXPECT_LT(pilot, third);
    EXPECT_TRUE(showsText("S1 · E1 · " + sizeText(download(episodes[0].id.str())->totalBytes)));
    screen->screenshot(shots / "offline-series-en.png");
    model.saveLanguage("ar");
    ASSERT_TRUE(settleModel());
    EXPECT_NE(named(stringTable("ar").downloadRemoveAll), nullptr) << "built again in Arabic";
    screen->screenshot(shots / "offline-series-ar.png");
    model.selectDownloadTab(DownloadTab::queue);
    model.back();
    ASSERT_TRUE(settleModel());
    EXPECT_TRUE(showsText(stringTable("ar").errDownloadRefused(403))) << "the stored reason in the chosen language";
    screen->screenshot(shots / "downloads-queue-ar.png");
    model.saveLanguage("en");
    model.openOfflineSeries(series.id.str());
    ASSERT_TRUE(settleModel());
    activate("Remove all episodes");
    ASSERT_TRUE(waitUntil([&] { return named("Remove") == nullptr && Gtk::Window::list_toplevels().size() > 1; }));
    // The question is its own window: confirm it.
    Gtk::Window* dialog = nullptr;
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        if (w != &screen->window() && w->get_visible() && findNamed(*w, "Remove")) dialog = w;
    }
    ASSERT_NE(dialog, nullptr);
    findNamed(*dialog, "Remove")->grab_focus();
    sendKey(*dialog, GDK_KEY_Return);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(harness.state().navigation.route, AppRoute::downloads);
    EXPECT_FALSE(download(episodes[0].id.str()));
    EXPECT_FALSE(download(episodes[2].id.str())) << "the failed one goes too";

    // The finished movie plays from its file with the provider gone.
    harness.provider.failNext(Fault::httpStatus(503), 1000);
    model.selectDownloadTab(DownloadTab::movies);
    ASSERT_TRUE(settleModel());
    // The movie's card: "Resume" with "Start over" and the minutes left while it can be resumed
    // (here half of a 60-minute film), "Play" alone once it is watched to 96 %.
    const auto openCard = [&](const std::string& button) -> Gtk::Window* {
        activate(accessibleName(*named("Film,", true)));
        Gtk::Window* card = nullptr;
        waitUntil([&] {
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (w != &screen->window() && w->get_visible() && findNamed(*w, button)) card = w;
            }
            return card != nullptr;
        });
        return card;
    };
    const auto watch = [&](long long positionMs) {
        runUntilComplete(harness.services().users().saveProgress(PlaybackProgress{
            *harness.state().profiles.activeProfileId, playlist, movie.id.str(), ContentKind::MOVIE, positionMs, 3'600'000,
            harness.clock().nowMs()}));
        ASSERT_TRUE(settleModel());
    };
    watch(1'800'000);
    Gtk::Window* halfway = openCard("Resume");
    ASSERT_NE(halfway, nullptr);
    EXPECT_NE(findNamed(*halfway, "Start over"), nullptr);
    EXPECT_NE(findNamed(*halfway, "30 min left"), nullptr);
    screenshot(*halfway, shots / "downloaded-movie-resume-en.png");
    sendKey(*halfway, GDK_KEY_Escape);
    ASSERT_TRUE(settleModel());
    watch(3'456'000);
    Gtk::Window* movieDialog = openCard("Play");
    ASSERT_NE(movieDialog, nullptr);
    EXPECT_EQ(findNamed(*movieDialog, "Start over"), nullptr) << "watched to 96 %: nothing to resume";
    screenshot(*movieDialog, shots / "downloaded-movie-en.png");
    findNamed(*movieDialog, "Play")->grab_focus();
    sendKey(*movieDialog, GDK_KEY_Return);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(harness.state().navigation.route, AppRoute::player);
    EXPECT_TRUE(harness.state().playback.playingOffline);
    EXPECT_EQ(harness.state().playback.playing->streamUrl.view().rfind("file:", 0), 0u);
}

// Two windows on one data directory: the queue runs only in the one that holds the background
// lock; the other lists the same downloads and never transfers.
TEST_F(DownloadsScreenTest, ALongQueueMakesRowsNearTheViewAndKeepsTheFocusedOneAsItMoves) {
    AppModel& model = harness.model();
    std::vector<CatalogItem> items;
    for (int i = 1; i <= 80; ++i) {
        CatalogItem item;
        item.id = catalogId(playlist, ContentKind::MOVIE, "t" + std::to_string(i));
        item.playlistId = playlist;
        item.kind = ContentKind::MOVIE;
        item.title = "Title " + std::to_string(i);
        item.remoteId = "t" + std::to_string(i);
        item.extension = "mp4";
        items.push_back(item);
    }
    model.download(items, std::nullopt);
    model.pauseAllDownloads();
    model.showDownloads();
    model.selectDownloadTab(DownloadTab::queue);
    ASSERT_TRUE(waitUntil([&] { settleModel(); return named("Cancel download, Title 1") != nullptr; }));
    EXPECT_EQ(findByName(screen->window(), "Cancel download, Title 80"), nullptr) << "a row far below the view was made";

    // Scrolled down as a wheel would: the rows there are made, the page is as long as all rows.
    auto* page = dynamic_cast<Gtk::ScrolledWindow*>(named("Cancel download, Title 1")->get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    ASSERT_NE(page, nullptr);
    auto adjustment = page->get_vadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(waitUntil([&] { settleModel(); return named("Cancel download, Title 80") != nullptr; }));
    EXPECT_EQ(findByName(screen->window(), "Cancel download, Title 1"), nullptr) << "a row far above the view stayed";

    // The focused row stays, with its focus, when the rows above it go.
    Gtk::Widget* focused = named("Cancel download, Title 78");
    ASSERT_NE(focused, nullptr);
    focused->grab_focus();
    std::vector<std::string> above;
    for (int i = 1; i <= 40; ++i) above.push_back(items[static_cast<std::size_t>(i - 1)].id.str());
    model.removeDownloads(above);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(screen->window().get_focus(), focused) << "the focused row was rebuilt";
    adjustment->set_value(0);
    ASSERT_TRUE(waitUntil([&] { settleModel(); return named("Cancel download, Title 41") != nullptr; }));
    EXPECT_EQ(screen->window().get_focus(), focused) << "the focused row went when the view left it";
}

TEST_F(DownloadsScreenTest, OnlyTheWindowHoldingTheBackgroundLockRunsTheQueue) {
    ASSERT_TRUE(harness.services().runsBackgroundWork());
    const auto support = harness.services().downloads().directory().parent_path();
    auto other = runUntilComplete(Services::create(support.string(), sharedProcessClock()));
    other->startBackgroundWork();
    EXPECT_FALSE(other->runsBackgroundWork());
    bool otherTransferred = false;
    const auto stopListening = other->downloads().listen([&](const DownloadActivity& activity) {
        if (activity.activeId) otherTransferred = true;
    });

    harness.provider.setBody("/movie/user/secret/11.mp4", std::string(64 * 1024, 'v'), "video/mp4");
    const CatalogItem movie = harness.item(ModelHarness::movieId(playlist, 11));
    other->downloads().enqueue({movie}, std::nullopt);  // queued from the other window
    harness.model().download({movie}, std::nullopt);      // this one's queue wakes and takes it
    ASSERT_TRUE(waitUntil([&] {
        settleModel();
        const auto done = download(movie.id.str());
        return done && done->state == DownloadState::COMPLETED;
    }, std::chrono::seconds(20)));
    EXPECT_FALSE(otherTransferred) << "the window without the lock ran its queue";
    EXPECT_FALSE(other->downloads().activity().activeId);
    stopListening();
}

}  // namespace
}  // namespace zuno::test
