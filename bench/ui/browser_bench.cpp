// The provider browser in the real shell over the model on real services (run under a virtual X
// server): the first frame after choosing a library of 100 000 movies, the frame after an arrow
// key and after a page of scrolling in that grid, and the frame after an arrow key in a list of
// 20 000 live channels with a guide imported. Memory is reported against the number of titles.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/main.h>

#include "bench_support.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/screen_harness.h"
#include "support/window_input.h"
#include "ui/screens/browser_screen.h"
#include "ui/screens/channel_list.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

std::string moviesJson(int count) {
    std::string json = "[";
    json.reserve(static_cast<std::size_t>(count) * 110);
    for (int i = 0; i < count; ++i) {
        if (i > 0) json += ",";
        json += R"({"stream_id":)" + std::to_string(100000 + i) + R"(,"name":"Movie )" + std::to_string(i) +
                R"(","category_id":")" + std::to_string(8 + i % 20) + R"(","container_extension":"mp4"})";
    }
    return json + "]";
}

std::string channelsJson(int count) {
    std::string json = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) json += ",";
        json += R"({"stream_id":)" + std::to_string(1 + i) + R"(,"name":"Channel )" + std::to_string(i) +
                R"(","num":)" + std::to_string(1 + i) + R"(,"category_id":"1","epg_channel_id":"ch)" + std::to_string(i) +
                R"("})";
    }
    return json + "]";
}

std::string xmltvTime(long long ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &utc);
    return text;
}

// `perChannel` programmes of a week each for every channel, from a day before `now` on: the test
// clock jumps ahead whenever the services wait (by weeks over an import), so short programmes
// would all lie in the past by the time the list is drawn.
std::string guideXml(int channels, int perChannel, long long now) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (int c = 0; c < channels; ++c) xml += "<channel id=\"ch" + std::to_string(c) + "\"><display-name>Channel " + std::to_string(c) + "</display-name></channel>\n";
    const long long week = 7 * 24 * 3600LL * 1000;
    const long long first = now - week / 7;
    for (int c = 0; c < channels; ++c) {
        for (int p = 0; p < perChannel; ++p) {
            xml += "<programme start=\"" + xmltvTime(first + p * week) + "\" stop=\"" + xmltvTime(first + (p + 1) * week) +
                   "\" channel=\"ch" + std::to_string(c) + "\"><title>Programme " + std::to_string(p) + " on " +
                   std::to_string(c) + "</title><desc>A description of the programme that runs for a week.</desc></programme>\n";
        }
    }
    return xml + "</tv>\n";
}

// Handles what is pending, bounded: an animation (the loading bar) keeps events coming.
void drainEvents() {
    for (int turns = 0; turns < 200 && gtk_events_pending(); ++turns) gtk_main_iteration_do(false);
}

// One imported playlist in the shell at 1440 × 900; made once per size, as importing is slow.
struct Browser {
    test::ModelHarness model;
    std::unique_ptr<test::ScreenHarness> screen;
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1440, 900);

    Browser(int movies, int channels, int programmesPerChannel) {
        model.provider.setAction("get_vod_streams", moviesJson(movies));
        if (channels > 0) model.provider.setAction("get_live_streams", channelsJson(channels));
        model.model().acceptDisclaimer();
        model.startAtHome();
        // The guide is written against the clock as it is now (the virtual clock moves while the
        // playlist imports) and fetched once the browser shows the playlist.
        if (programmesPerChannel > 0) {
            model.provider.setBody("/xmltv.php", guideXml(channels, programmesPerChannel, epochMs(model.clock().now())),
                                   "application/xml");
        }
        screen = std::make_unique<test::ScreenHarness>(
            test::ScreenHarness::Model{model.model(), model.clock(), [this] { return model.runUntilIdle(std::chrono::minutes(5)); }},
            installedScreens(), test::ScreenHarness::Options{.width = 1440, .height = 900});
        model.model().browseActivePlaylist();
        screen->settle();
        if (programmesPerChannel > 0) {
            model.model().refreshGuide();
            screen->settle();
        }
        const auto& items = model.state().browse.items;
        const auto& guide = model.state().guide;
        std::fprintf(stderr, "browser ready: %zu items, %zu guide channels, guide %s\n", items ? items->get().size() : 0,
                     guide.guide.get().size(),
                     guide.guideStatus ? (guide.guideStatus->error ? guide.guideStatus->error->text : std::string("imported")).c_str() : "not fetched");
    }
    ~Browser() { cairo_surface_destroy(frame); }

    ProviderBrowserScreen* browser() { return dynamic_cast<ProviderBrowserScreen*>(screen->screen()); }

    void drawFrame() {
        gtk_container_check_resize(GTK_CONTAINER(screen->window().gobj()));
        drainEvents();
        cairo_t* cr = cairo_create(frame);
        gtk_widget_draw(GTK_WIDGET(screen->window().gobj()), cr);
        cairo_destroy(cr);
    }
};

Browser& moviesBrowser(int count) {
    static std::map<int, std::unique_ptr<Browser>> made;
    auto& browser = made[count];
    if (!browser) browser = std::make_unique<Browser>(count, 0, 0);
    return *browser;
}

void BM_BrowserLibraryFirstFrame(benchmark::State& state) {
    Browser& b = moviesBrowser(static_cast<int>(state.range(0)));
    const std::size_t before = bench::statusBytes("VmRSS:");
    double modelMs = 0;
    double modelMsTotal = 0;
    for (auto _ : state) {
        b.model.model().selectLibrary(Library::SERIES);
        b.screen->settle();
        const auto started = std::chrono::steady_clock::now();
        b.model.model().selectLibrary(Library::MOVIES);
        // The first frame with posters: the model has read the library and the grid placed tiles.
        const auto deadline = started + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // The model's own timers run on the virtual clock, which this turns.
            b.model.runUntilIdle();
            if (modelMs == 0 && b.model.state().browse.items &&
                b.model.state().browse.items->get().size() == static_cast<std::size_t>(state.range(0))) {
                // When the model had the library read: the rest is the screen's.
                modelMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            }
            drainEvents();
            ProviderBrowserScreen* screen = b.browser();
            if (screen != nullptr && screen->posterGrid() != nullptr &&
                screen->posterGrid()->count() == static_cast<std::size_t>(state.range(0)) &&
                screen->posterGrid()->liveTiles() > 0) {
                break;
            }
            g_usleep(200);
        }
        b.drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        modelMsTotal += modelMs;
        modelMs = 0;
    }
    state.counters["model_read_ms"] = modelMsTotal / static_cast<double>(state.iterations());
    ProviderBrowserScreen* screen = b.browser();
    if (screen == nullptr || screen->posterGrid() == nullptr) {
        state.SkipWithError("no poster grid");
        return;
    }
    state.counters["titles"] = static_cast<double>(screen->posterGrid()->count());
    state.counters["tile_widgets"] = static_cast<double>(screen->posterGrid()->pooledTiles());
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
    state.counters["rss_growth_MB"] = (static_cast<double>(bench::statusBytes("VmRSS:")) - static_cast<double>(before)) / 1e6;
}
BENCHMARK(BM_BrowserLibraryFirstFrame)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Presses `key` in `list` once per iteration and times the frame that follows; the focus starts
// over near the end. Reports where the time goes: handling the key (the focus move and the
// binding of the rows that come into view) or drawing the window.
void keyFrames(benchmark::State& state, Browser& b, VirtualGrid& list, unsigned key) {
    list.focusIndex(0);
    b.drawFrame();
    double keyMs = 0;
    double drawMs = 0;
    std::size_t presses = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if ((presses + 1) * 40 * static_cast<std::size_t>(list.columns()) >= list.count()) {
            list.focusIndex(0);
            presses = 0;
        } else {
            test::sendKey(b.screen->window(), key);
            ++presses;
        }
        const auto handled = std::chrono::steady_clock::now();
        b.drawFrame();
        const auto drawn = std::chrono::steady_clock::now();
        keyMs += std::chrono::duration<double, std::milli>(handled - started).count();
        drawMs += std::chrono::duration<double, std::milli>(drawn - handled).count();
        state.SetIterationTime(std::chrono::duration<double>(drawn - started).count());
    }
    state.counters["key_ms"] = keyMs / static_cast<double>(state.iterations());
    state.counters["draw_ms"] = drawMs / static_cast<double>(state.iterations());
    state.counters["tile_widgets"] = static_cast<double>(list.pooledTiles());
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}

// The frame after one key in the movie grid: Down, or Page Down for a page of scrolling.
void gridKeyFrame(benchmark::State& state, unsigned key) {
    Browser& b = moviesBrowser(static_cast<int>(state.range(0)));
    b.model.model().selectLibrary(Library::MOVIES);
    b.screen->settle();
    VirtualGrid* grid = b.browser() != nullptr ? b.browser()->posterGrid() : nullptr;
    if (grid == nullptr) {
        state.SkipWithError("no poster grid");
        return;
    }
    keyFrames(state, b, *grid, key);
}

void BM_BrowserArrowFrame(benchmark::State& state) { gridKeyFrame(state, GDK_KEY_Down); }
BENCHMARK(BM_BrowserArrowFrame)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_BrowserPageFrame(benchmark::State& state) { gridKeyFrame(state, GDK_KEY_Page_Down); }
BENCHMARK(BM_BrowserPageFrame)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_ChannelsArrowFrame(benchmark::State& state) {
    static Browser b(10, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    b.model.model().selectLibrary(Library::LIVE);
    b.screen->settle();
    LiveChannels* channels = b.browser() != nullptr ? b.browser()->channels() : nullptr;
    if (channels == nullptr) {
        state.SkipWithError("no channel list");
        return;
    }
    keyFrames(state, b, channels->list(), GDK_KEY_Down);
    std::size_t programmes = 0;
    for (const auto& entry : b.model.state().guide.guide.get()) programmes += entry.second.size();
    state.counters["channels"] = static_cast<double>(channels->list().count());
    state.counters["programmes_in_window"] = static_cast<double>(programmes);
}
BENCHMARK(BM_ChannelsArrowFrame)->Args({20000, 24})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) {
    int gtkArgc = 1;
    Gtk::Main kit(gtkArgc, argv);
    zuno::theme::installTheme(Gdk::Screen::get_default());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
