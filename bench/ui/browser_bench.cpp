// The provider browser in the real shell over the model on real services (run under a virtual X
// server): the first frame after choosing a library of 10 000, 100 000 and 200 000 movies (read
// anew, and read before), the frame after an arrow key and after a page of scrolling in that
// grid, and the frame after an arrow key in a list of 20 000 live channels with a guide of about
// 60 MB imported. Memory is reported against the number of titles; run one size per process
// (--benchmark_filter) for the process's figure, as the sizes' browsers stay made.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/main.h>

#include "bench_support.h"
#include "data/storage/app_database.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/screen_harness.h"
#include "support/window_input.h"
#include "support/xmltv_time.h"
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

// `perChannel` programmes of 16 hours each for every channel, from a day before `now` on: five
// of them lie in the guide's window around now (the one on now among them), so 20 000 channels
// stay within the programmes the import keeps, and 14 a channel make a guide of about 60 MB, just
// under the text the import accepts (64 Mi characters; a larger guide is refused whole).
std::string guideXml(int channels, int perChannel, long long now) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (int c = 0; c < channels; ++c) xml += "<channel id=\"ch" + std::to_string(c) + "\"><display-name>Channel " + std::to_string(c) + "</display-name></channel>\n";
    const long long length = 16 * 3600LL * 1000;
    const long long first = now - 24 * 3600LL * 1000;
    for (int c = 0; c < channels; ++c) {
        for (int p = 0; p < perChannel; ++p) {
            xml += "<programme start=\"" + test::xmltvTime(first + p * length) + "\" stop=\"" + test::xmltvTime(first + (p + 1) * length) +
                   "\" channel=\"ch" + std::to_string(c) + "\"><title>Programme " + std::to_string(p) + " on " +
                   std::to_string(c) + "</title><desc>A description of the programme that runs for sixteen hours.</desc></programme>\n";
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
    std::size_t guideBytes = 0;

    Browser(int movies, int channels, int programmesPerChannel) {
        model.provider.setAction("get_vod_streams", moviesJson(movies));
        if (channels > 0) model.provider.setAction("get_live_streams", channelsJson(channels));
        model.model().acceptDisclaimer();
        model.startAtHome();
        // The guide is written against the clock as it is now (the virtual clock moves while the
        // playlist imports) and fetched once the browser shows the playlist.
        if (programmesPerChannel > 0) {
            std::string guide = guideXml(channels, programmesPerChannel, epochMs(model.clock().now()));
            guideBytes = guide.size();
            model.provider.setBody("/xmltv.php", std::move(guide), "application/xml");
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

// The frame after choosing the movie library with posters on it: the model has read the
// library and the grid placed tiles. `cold`: the library was not read since its catalog last
// changed (the first choice after an import or a start), else it was read before (coming back
// to it). Reports the share of the model's read and the memory against the number of titles.
void libraryFirstFrame(benchmark::State& state, bool cold) {
    const auto titles = static_cast<std::size_t>(state.range(0));
    Browser& b = moviesBrowser(static_cast<int>(titles));
    if (!cold) {
        // Read once before: the figure is for coming back to it.
        b.model.model().selectLibrary(Library::MOVIES);
        b.screen->settle();
    }
    const std::size_t before = bench::statusBytes("VmRSS:");
    double modelMsTotal = 0;
    double screenGrowth = 0;
    for (auto _ : state) {
        b.model.model().selectLibrary(Library::SERIES);
        b.screen->settle();
        if (cold) {
            // As an import does: the cached libraries are let go, the list on screen reloads.
            b.model.services().database().changes().notify({Store::items});
            b.screen->settle();
        }
        const auto started = std::chrono::steady_clock::now();
        b.model.model().selectLibrary(Library::MOVIES);
        double modelMs = 0;
        std::size_t rssWithList = 0;
        const auto deadline = started + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // One turn at a time, so that the moment the model has the list is seen as it comes.
            g_main_context_iteration(nullptr, FALSE);
            if (modelMs == 0 && b.model.state().browse.items && b.model.state().browse.items->get().size() == titles) {
                modelMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                rssWithList = bench::statusBytes("VmRSS:");
            }
            ProviderBrowserScreen* screen = b.browser();
            if (screen != nullptr && screen->posterGrid() != nullptr && screen->posterGrid()->count() == titles &&
                screen->posterGrid()->liveTiles() > 0) {
                break;
            }
        }
        b.drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        modelMsTotal += modelMs;
        // What the screen added once the model had the list: its tiles and their pictures.
        screenGrowth = std::max(screenGrowth, static_cast<double>(bench::statusBytes("VmRSS:")) - static_cast<double>(rssWithList));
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
    state.counters["screen_rss_MB"] = screenGrowth / 1e6;
}

void BM_BrowserLibraryFirstFrame(benchmark::State& state) { libraryFirstFrame(state, true); }
BENCHMARK(BM_BrowserLibraryFirstFrame)->Arg(10000)->Arg(100000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BrowserLibraryAgainFrame(benchmark::State& state) { libraryFirstFrame(state, false); }
BENCHMARK(BM_BrowserLibraryAgainFrame)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
    std::size_t onNow = 0;
    const long long now = b.model.state().guide.now;
    for (const auto& entry : b.model.state().guide.guide.get()) {
        programmes += entry.second.size();
        for (const Programme& programme : entry.second) {
            if (programme.startsAt <= now && now < programme.endsAt) {
                ++onNow;
                break;
            }
        }
    }
    state.counters["guide_MB"] = static_cast<double>(b.guideBytes) / 1e6;
    state.counters["channels_on_now"] = static_cast<double>(onNow);
    state.counters["channels"] = static_cast<double>(channels->list().count());
    state.counters["programmes_in_window"] = static_cast<double>(programmes);
}
BENCHMARK(BM_ChannelsArrowFrame)->Args({20000, 14})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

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
