// The video view with the real engine in a real window under the virtual X server: what the
// window shows (read back from the X window), the subtitle line, the aspect choices, and the
// view and its session going away in either order.

#include "player/video_view.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "base/task_scope.h"
#include "player/live_preview.h"
#include "player/playback_engine.h"
#include "support/fake_playback.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"
#include "support/test_clips.h"
#include "support/test_engines.h"
#include "support/thread_count.h"
#include "support/window_queries.h"
#include "ui/strings/strings.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;
using test::runLoopUntil;
using test::threadCount;

// The brightness (0 … 255, the mean of the three channels) of one pixel of the window->
int brightness(const Glib::RefPtr<Gdk::Pixbuf>& picture, int x, int y) {
    const guint8* pixel = picture->get_pixels() + y * picture->get_rowstride() + x * picture->get_n_channels();
    return (pixel[0] + pixel[1] + pixel[2]) / 3;
}

Task<void> waitReady(PlaybackSession* session, bool* ready) {
    co_await session->ready();
    *ready = true;
}

// Sets `ready` once the session's ready() completes.
void detachReady(PlaybackSession& session, bool& ready) { detach(waitReady(&session, &ready), "ready"); }

// A live channel of playlist p1.
CatalogItem liveChannel(const std::string& id, const std::string& title) {
    CatalogItem channel;
    channel.kind = ContentKind::LIVE;
    channel.playlistId = "p1";
    channel.id = id;
    channel.title = title;
    return channel;
}

class VideoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::testClips()) GTEST_SKIP() << "ffmpeg is not installed or could not make the test clips";
        if (!Gdk::Display::get_default()) GTEST_SKIP() << "no display (run under xvfb-run)";
        window = std::make_unique<Gtk::Window>();
        view = std::make_unique<VideoView>();
        window->set_default_size(640, 360);  // 16:9
    }

    std::unique_ptr<PlaybackSession> openSession() {
        return engine.open({.bufferBytes = PlaybackEngine::previewBufferBytes, .title = "Test clip", .silent = true});
    }

    // Waits for the view to be able to show pictures, then plays the 4:3 clip from 1 s.
    void play(PlaybackSession& session) {
        bool ready = false;
        detachReady(session, ready);
        ASSERT_TRUE(runLoopUntil([&] { return ready; })) << "the session never became ready";
        session.open(test::testClips()->mp4.string(), 1'000, true);
        ASSERT_TRUE(runLoopUntil([&] { return session.state().playing && view->framesDrawn() > 3; }, 15s));
    }

    // A session in the view in the window, playing the clip.
    std::unique_ptr<PlaybackSession> showPlaying() {
        auto session = openSession();
        view->setSession(session.get());
        window->add(*view);
        window->show_all();
        play(*session);
        return session;
    }

    Glib::RefPtr<Gdk::Pixbuf> shot() {
        runLoopUntil([] { return false; }, 200ms);
        auto gdkWindow = window->get_window();
        return Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
    }

    // Saves a picture for a person to look at (ZUNO_SCREENSHOTS names a folder).
    static void save(const Glib::RefPtr<Gdk::Pixbuf>& picture, const std::string& name) {
        if (const char* folder = std::getenv("ZUNO_SCREENSHOTS")) picture->save(std::string(folder) + "/" + name + ".png", "png");
    }

    test::SilentEngine engine;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<VideoView> view;
};

TEST_F(VideoViewTest, SessionOpenedBeforeTheViewIsMappedWaitsForItAndShowsPictures) {
    auto session = openSession();
    bool ready = false;
    detachReady(*session, ready);
    runLoopUntil([] { return false; }, 300ms);
    EXPECT_FALSE(ready) << "ready before any view could show pictures";

    view->setSession(session.get());
    window->add(*view);
    window->show_all();
    ASSERT_TRUE(runLoopUntil([&] { return ready; }));
    session->open(test::testClips()->mp4.string(), 1'000, true);
    ASSERT_TRUE(runLoopUntil([&] { return view->framesDrawn() > 3; }, 15s)) << "no picture reached the view";

    auto picture = shot();
    EXPECT_GT(brightness(picture, picture->get_width() / 2, picture->get_height() / 2), 20) << "the picture is black";
}

// Whoever waits for a channel's first picture must not hear of the black area drawn again at a
// new size before any picture came.
TEST_F(VideoViewTest, OnlyPicturesOfTheMediaCountAsDrawn) {
    auto session = openSession();
    view->setSession(session.get());
    window->add(*view);
    window->show_all();
    bool ready = false;
    detachReady(*session, ready);
    ASSERT_TRUE(runLoopUntil([&] { return ready; }));
    window->resize(800, 450);
    runLoopUntil([] { return false; }, 500ms);
    EXPECT_EQ(view->framesDrawn(), 0u);
    session->open(test::testClips()->mp4.string(), std::nullopt, true);
    EXPECT_TRUE(runLoopUntil([&] { return view->framesDrawn() > 0; }, 15s));
}

TEST_F(VideoViewTest, FitShowsBarsBesideA43PictureAndStretchFillsTheWindow) {
    auto session = showPlaying();

    // 4:3 in 640×360 fitted leaves 80 px bars; the test picture is white at its right edge.
    auto fitted = shot();
    const int middle = fitted->get_height() / 2;
    const int end = fitted->get_width() - 10;
    EXPECT_LT(brightness(fitted, 40, middle), 8) << "no bar at the left edge";
    EXPECT_LT(brightness(fitted, end, middle), 8) << "no bar at the right edge";

    view->setAspect(VideoAspect::STRETCH);
    EXPECT_TRUE(runLoopUntil([&] { return brightness(shot(), end, middle) > 200; })) << "the stretched picture has bars";
}

TEST_F(VideoViewTest, DrawsTheSubtitleLineWhileItIsDue) {
    auto session = showPlaying();  // from 1 s: "Bonjour" is due from 1 s to 4 s
    session->setSubtitleTrack(session->state().subtitleTracks.at(0).id);
    EXPECT_TRUE(runLoopUntil([&] { return view->subtitleShown() == "Bonjour"; }, 5s)) << view->subtitleShown();
    view->setSubtitlesShown(false);
    EXPECT_EQ(view->subtitleShown(), "");
}

// A view taken out of its window lets go of its renderer off the main loop; put back at once it
// needs a new one for the same engine, which must wait for the old one rather than fail.
TEST_F(VideoViewTest, AViewPutBackIntoItsWindowAtOnceShowsPicturesAgain) {
    auto session = showPlaying();
    for (int round = 0; round < 3; ++round) {
        window->remove();
        window->add(*view);
        const auto before = view->framesDrawn();
        EXPECT_TRUE(runLoopUntil([&] { return view->framesDrawn() > before + 3; }, 10s)) << "round " << round;
    }
    EXPECT_GT(brightness(shot(), 320, 180), 20) << "the picture is black";
}

TEST_F(VideoViewTest, MinimisingTheWindowPausesAndRestoringItDoesNotResume) {
    auto session = showPlaying();
    // What the window manager reports when the user minimises and restores the window.
    auto report = [&](GdkWindowState state) {
        GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
        event->window_state.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
        event->window_state.new_window_state = state;
        gtk_widget_event(GTK_WIDGET(window->gobj()), event);
        gdk_event_free(event);
    };
    report(GDK_WINDOW_STATE_ICONIFIED);
    EXPECT_TRUE(runLoopUntil([&] { return !session->state().playing; })) << "still playing while minimised";
    report(static_cast<GdkWindowState>(0));
    runLoopUntil([] { return false; }, 500ms);
    EXPECT_FALSE(session->state().playing) << "resumed by itself";
}

TEST_F(VideoViewTest, ViewAndSessionGoAwayInEitherOrderWithoutHangingOrLeakingThreads) {
    window->show_all();
    // The first round warms up what lives as long as the process (the GL driver's threads, the
    // engine's own), so the count is taken after it.
    std::size_t before = 0;
    for (int round = 0; round <= 20; ++round) {
        auto session = openSession();
        auto shown = std::make_unique<VideoView>();
        shown->setSession(session.get());
        window->add(*shown);
        window->show_all();
        bool ready = false;
        detachReady(*session, ready);
        ASSERT_TRUE(runLoopUntil([&] { return ready; })) << "round " << round;
        session->open(test::testClips()->mp4.string(), std::nullopt, true);
        ASSERT_TRUE(runLoopUntil([&] { return shown->framesDrawn() > 0; }, 15s)) << "round " << round;
        if (round % 2 == 0) {
            session.reset();  // the session first: it frees the view's renderer
            window->remove();
            shown.reset();
        } else {
            window->remove();  // the view first: unrealized, it frees its renderer
            shown.reset();
            session.reset();
        }
        if (round == 0) {
            runLoopUntil([] { return false; }, 500ms);
            before = threadCount();
        }
    }
    EXPECT_TRUE(runLoopUntil([&] { return threadCount() <= before; }, 10s))
        << threadCount() << " threads after 20 views, " << before << " before";
}

// The live preview in a window: the channel's picture once it plays, and the failure pill over the
// logo for a channel that cannot be resolved.
TEST_F(VideoViewTest, LivePreviewShowsTheChannelOrItsFailureOverTheLogo) {
    test::LoopbackServer server;
    std::ifstream in(test::testClips()->ts, std::ios::binary);
    const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    server.get("/live/u/p/1.ts", [&body](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "video/mp2t");
    });
    SystemClock clock;
    const std::string url = server.url("/live/u/p/1.ts");
    LivePreview preview(engine, clock, [url](CatalogItem item) -> Task<std::string> {
        if (item.id.str() == "p1:LIVE:13") throw std::runtime_error("not found");
        co_return url;
    });
    window->add(preview);
    window->show_all();
    CatalogItem channel = liveChannel("p1:LIVE:1", "One");
    preview.set(channel, true);
    EXPECT_TRUE(runLoopUntil([&] { return preview.video()->framesDrawn() > 2; }, 15s)) << "no picture in the preview";
    auto picture = shot();
    EXPECT_GT(brightness(picture, picture->get_width() / 2, picture->get_height() / 2), 20) << "the preview is black";
    save(picture, "preview-playing");

    channel.id = "p1:LIVE:13";
    preview.set(channel, true);
    EXPECT_TRUE(runLoopUntil([&] { return preview.controller().state() == PreviewState::failed; }));
    save(shot(), "preview-failed");
    window->remove();
}

// Over an engine that cannot play (its library missing or broken) the preview opens nothing and
// shows the channel's logo with the failure pill.
TEST_F(VideoViewTest, LivePreviewWithoutAUsableEngineShowsTheFailure) {
    test::FakePlaybackEngine broken;
    broken.unavailable = "libzuno-player.so: cannot open shared object file";
    SystemClock clock;
    LivePreview preview(broken, clock, [](CatalogItem) -> Task<std::string> { co_return "http://127.0.0.1:9/1.ts"; });
    window->add(preview);
    window->show_all();
    CatalogItem channel = liveChannel("p1:LIVE:1", "One");
    preview.set(channel, true);
    const auto texts = [&] { return test::visibleTexts(*window); };
    EXPECT_TRUE(runLoopUntil([&] {
        const auto shown = texts();
        return std::find(shown.begin(), shown.end(), currentStrings().previewFailed) != shown.end();
    })) << "no failure pill";
    EXPECT_EQ(preview.video(), nullptr);
    EXPECT_TRUE(broken.players().empty()) << "a player was opened";
    save(shot(), "preview-unavailable");
    window->remove();
}

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Without a display (listing the tests, or a run outside xvfb-run) every test skips.
    std::optional<Gtk::Main> kit;
    if (gtk_init_check(&argc, &argv)) kit.emplace();
    return RUN_ALL_TESTS();
}
