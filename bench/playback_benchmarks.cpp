// Playback figures on the real engine in a real window (run under xvfb-run): the channel switch
// from the request to the new channel's first frame drawn, the live preview handing a channel to
// the full player, a movie started at a saved position, and 20 s of a 720p clip (frames dropped
// and the main loop's longest stall, in a window of the clip's size and in a full-HD one).
// Everything is served over loopback. Prints one line per figure; the times are medians of
// several runs.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/zuno_playback_benchmarks

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <mpv/client.h>

#include "base/task_scope.h"
#include "loop_stall.h"
#include "player/live_preview.h"
#include "player/playback_controller.h"
#include "player/playback_engine.h"
#include "player/video_view.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/test_clips.h"
#include "support/test_engines.h"
#include "support/tool_run.h"

namespace zuno {
namespace {

using Stopwatch = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double milliseconds(Stopwatch::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The playback screen's logic for `media` (a live channel when `startMs` is none), drawn by
// `view`, as the screen builds it when the route changes.
std::unique_ptr<PlaybackController> start(PlaybackEngine& engine, Clock& clock, VideoView& view, std::string media,
                                          std::optional<long long> startMs) {
    PlaybackScreenInput input;
    input.item.kind = startMs ? ContentKind::MOVIE : ContentKind::LIVE;
    input.item.id = media;
    input.item.title = "Bench";
    input.item.streamUrl = media;
    input.startPositionMs = startMs.value_or(0);
    auto controller = std::make_unique<PlaybackController>(engine, clock, std::move(input));
    view.setSession(&controller->session());
    return controller;
}

// Runs the main loop for `span` as the application runs it: blocked in poll until a source is
// ready. (The tests' wait helper sleeps between turns instead, which here would count as stalls.)
void runMainLoopFor(std::chrono::milliseconds span) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Timer end = Timer::once(span.count(), [loop] { g_main_loop_quit(loop); });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

// Milliseconds until `view` draws its next picture after `begin`, or -1 after 10 s.
double untilNextFrame(VideoView& view, Stopwatch::time_point begin) {
    const auto before = view.framesDrawn();
    if (!test::runLoopUntil([&] { return view.framesDrawn() > before; }, 10s)) return -1;
    return milliseconds(Stopwatch::now() - begin);
}

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) {
    using namespace zuno;
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "playback benchmarks: no display (run under xvfb-run)\n");
        return 1;
    }
    Gtk::Main kit;
    if (!test::testClips()) {
        std::fprintf(stderr, "playback benchmarks: ffmpeg could not make the clips\n");
        return 1;
    }
    test::TempDir directory;
    const auto hd = directory / "hd.mp4";
    test::runTool("/usr/bin/ffmpeg", {"-y", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                      "testsrc2=size=1280x720:rate=30:duration=22", "-c:v", "mpeg4", "-q:v", "5",
                                      "-movflags", "+faststart", hd.string()});
    const std::string ts = readFile(test::testClips()->ts);
    const std::string mp4 = readFile(test::testClips()->mp4);
    const std::string hdBody = readFile(hd);
    test::LoopbackServer server;
    for (const char* channel : {"/live/u/p/1.ts", "/live/u/p/2.ts"}) {
        server.get(channel, [&ts](const httplib::Request&, httplib::Response& response) {
            response.set_content(ts, "video/mp2t");
        });
    }
    server.get("/movie/u/p/1.mp4", [&mp4](const httplib::Request&, httplib::Response& response) {
        response.set_content(mp4, "video/mp4");
    });
    server.get("/movie/u/p/hd.mp4", [&hdBody](const httplib::Request&, httplib::Response& response) {
        response.set_content(hdBody, "video/mp4");
    });

    test::SilentEngine engine;
    SystemClock clock;
    Gtk::Window window;
    window.set_default_size(1280, 720);
    Gtk::Box box;
    VideoView view;
    box.pack_start(view, true, true);
    window.add(box);
    window.show_all();
    test::runLoopUntil([] { return false; }, 300ms);

    // Channel switch: the old channel's player goes, the new one opens, until its first picture.
    {
        std::vector<double> times, stops;
        auto session = start(engine, clock, view, server.url("/live/u/p/1.ts"), std::nullopt);
        untilNextFrame(view, Stopwatch::now());
        for (int run = 0; run < 15; ++run) {
            const auto begin = Stopwatch::now();
            view.setSession(nullptr);
            session.reset();
            stops.push_back(milliseconds(Stopwatch::now() - begin));
            session = start(engine, clock, view, server.url(run % 2 == 0 ? "/live/u/p/2.ts" : "/live/u/p/1.ts"),
                            std::nullopt);
            times.push_back(untilNextFrame(view, begin));
        }
        std::printf("channel switch to first frame (MPEG-TS, loopback): median %.0f ms, worst %.0f ms (15 runs)\n",
                    median(times), *std::max_element(times.begin(), times.end()));
        std::printf("stopping the playing channel (view and player, on the main loop): median %.1f ms, worst %.1f ms\n",
                    median(stops), *std::max_element(stops.begin(), stops.end()));
        view.setSession(nullptr);
    }

    // Preview to full player on the same channel.
    {
        std::vector<double> times;
        for (int run = 0; run < 7; ++run) {
            const std::string url = server.url("/live/u/p/1.ts");
            auto preview = std::make_unique<LivePreview>(
                engine, clock, [url](CatalogItem) -> Task<std::string> { co_return url; });
            box.pack_start(*preview, false, false);
            preview->set_size_request(320, 180);
            preview->show_all();
            CatalogItem channel;
            channel.id = "p1:LIVE:1";
            channel.playlistId = "p1";
            channel.kind = ContentKind::LIVE;
            preview->set(channel, true);
            // The user sees the channel's picture, then opens it.
            test::runLoopUntil([&] { return preview->video()->framesDrawn() > 2; }, 10s);
            const auto begin = Stopwatch::now();
            preview->stop();
            auto session = start(engine, clock, view, url, std::nullopt);
            times.push_back(untilNextFrame(view, begin));
            view.setSession(nullptr);
            session.reset();
            box.remove(*preview);
            preview.reset();
        }
        std::printf("preview to full player, same channel, to first frame: median %.0f ms (7 runs)\n", median(times));
    }

    // A movie started at a saved position.
    {
        std::vector<double> times;
        for (int run = 0; run < 9; ++run) {
            const auto begin = Stopwatch::now();
            auto session = start(engine, clock, view, server.url("/movie/u/p/1.mp4"), 6'000);
            times.push_back(untilNextFrame(view, begin));
            view.setSession(nullptr);
            session.reset();
            test::runLoopUntil([] { return false; }, 100ms);
        }
        std::printf("movie at a saved position (6 s), to first frame: median %.0f ms (9 runs)\n", median(times));
    }

    // 20 s of 720p under the virtual display's software renderer, in a window of the clip's size
    // and in a full-HD one (every picture scaled).
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        window.resize(width, height);
        test::runLoopUntil([&] { return view.get_allocated_width() == width; }, 2s);
        auto session = start(engine, clock, view, server.url("/movie/u/p/hd.mp4"), 1);
        untilNextFrame(view, Stopwatch::now());
        const auto framesBefore = view.framesDrawn();
        bench::LoopStallMeter stalls;
        runMainLoopFor(20s);
        const double stall = stalls.stop();
        const auto drawn = view.framesDrawn() - framesBefore;
        auto& player = session->session();
        player.pause();
        std::int64_t dropped = -1, decoderDropped = -1;
        // Read once at the end, outside any drawing; a benchmark may wait for the engine here.
        mpv_get_property(player.nativePlayer(), "frame-drop-count", MPV_FORMAT_INT64, &dropped);
        mpv_get_property(player.nativePlayer(), "decoder-frame-drop-count", MPV_FORMAT_INT64, &decoderDropped);
        const std::string where = width == 1280 ? "" : " in a " + std::to_string(width) + "x" + std::to_string(height) + " window";
        std::printf("720p30 for 20 s%s: %llu frames drawn of 600, %lld dropped by the output, %lld by the decoder\n",
                    where.c_str(), static_cast<unsigned long long>(drawn), static_cast<long long>(dropped),
                    static_cast<long long>(decoderDropped));
        std::printf("longest main-loop stall while playing 720p%s: %.1f ms\n", where.c_str(), stall);
        view.setSession(nullptr);
    }
    return 0;
}
