// The downloads queue screen under load: 500 downloads queued while one after the other transfers
// at full loopback speed from the fake provider (every title names the same 256 MB stream, held
// once in memory; each title keeps a file of its own, and finished files are removed as they
// complete). Measured on the real window under a virtual X
// server: the time from an arrow key to the next painted frame, and the main loop's longest
// stall while the transfer and its once-a-second reports run. Run it with xvfb-run.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include "loop_stall.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/screen_harness.h"
#include "support/temp_dir.h"
#include "support/window_queries.h"
#include "ui/input/input_mode.h"
#include "ui/theme/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int downloadCount = 500;
constexpr long long fileBytes = 256LL * 1024 * 1024;

void notePaint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }
void noteFrameStart(GdkFrameClock*, gpointer started) {
    auto* at = static_cast<std::optional<Clock::time_point>*>(started);
    if (!*at) *at = Clock::now();
}

struct Queue {
    zuno::test::TempDir media;
    zuno::test::ModelHarness harness;
    std::unique_ptr<zuno::test::ScreenHarness> screen;
    std::string playlist;

    Queue() {
        // One answer serves every title: they all name the same stream.
        const auto file = media / "title.mp4";
        std::ofstream(file).close();
        std::filesystem::resize_file(file, fileBytes);
        harness.provider.setFile("/movie/user/secret/1000.mp4", file, "video/mp4");
        harness.model().acceptDisclaimer();
        playlist = harness.startAtHome();
        std::vector<zuno::CatalogItem> items;
        for (int i = 0; i < downloadCount; ++i) {
            const int stream = 1000 + i;
            zuno::CatalogItem item;
            item.id = zuno::test::ModelHarness::movieId(playlist, stream);
            item.playlistId = playlist;
            item.kind = zuno::ContentKind::MOVIE;
            item.title = "Title " + std::to_string(i + 1);
            item.remoteId = "1000";
            item.extension = "mp4";
            items.push_back(item);
        }
        harness.model().download(items, std::nullopt);
        harness.model().showDownloads();
        harness.model().selectDownloadTab(zuno::DownloadTab::queue);
        screen = std::make_unique<zuno::test::ScreenHarness>(
            zuno::test::ScreenHarness::Model{harness.model(), harness.clock(), [this] { return harness.runUntilIdle(); }},
            zuno::installedScreens(), zuno::test::ScreenHarnessOptions{.width = 1440, .height = 900});
        screen->settle();
        // Keys steer the focus: each arrow moves it, so each draws.
        zuno::InputMode::noteKey(false);
    }

    // Drops finished downloads, so the disk holds one file at most.
    void removeFinished() {
        std::vector<std::string> done;
        for (const auto& download : harness.state().downloads.downloads) {
            if (download.state == zuno::DownloadState::COMPLETED) done.push_back(download.id);
        }
        if (!done.empty()) harness.model().removeDownloads(done);
    }

    // Scrolls the page until the control named `name` is made, and focuses it.
    void focusRow(const std::string& name) {
        Gtk::Widget* top = zuno::test::findByName(screen->window(), "Cancel download, Title 2");
        auto* page = top ? dynamic_cast<Gtk::ScrolledWindow*>(top->get_ancestor(GTK_TYPE_SCROLLED_WINDOW)) : nullptr;
        if (page == nullptr) return;
        auto adjustment = page->get_vadjustment();
        for (int step = 0; step < 400; ++step) {
            if (Gtk::Widget* row = zuno::test::findByName(screen->window(), name)) {
                row->grab_focus();
                screen->settle();
                return;
            }
            adjustment->set_value(adjustment->get_value() + adjustment->get_page_increment() / 2);
            screen->settle();
        }
    }

    // How long the last keyToFrame waited for the frame clock to begin the frame (the key's own
    // handling included), in ms; the rest is the frame's layout and painting.
    double frameWaitMs = 0;

    // Puts a key press and release on the window; the time until the frame after the press is
    // painted, in ms.
    double keyToFrame(unsigned keyval) {
        Gtk::Window& window = screen->window();
        GdkWindow* target = window.get_window()->gobj();
        GdkFrameClock* frames = gdk_window_get_frame_clock(target);
        bool painted = false;
        const gulong handler = g_signal_connect(frames, "after-paint", G_CALLBACK(notePaint), &painted);
        std::optional<Clock::time_point> frameStart;
        const gulong starts = g_signal_connect(frames, "before-paint", G_CALLBACK(noteFrameStart), &frameStart);
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
        const auto started = Clock::now();
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->key.window = GDK_WINDOW(g_object_ref(target));
            event->key.send_event = TRUE;
            event->key.keyval = keyval;
            gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
            // Key bindings (focus movement among them) look at the hardware key.
            GdkKeymapKey* keys = nullptr;
            gint count = 0;
            if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(target)), keyval,
                                                  &keys, &count) && count > 0) {
                event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            }
            g_free(keys);
            gdk_event_put(event);
            gdk_event_free(event);
        }
        while (!painted && Clock::now() - started < std::chrono::milliseconds(500)) gtk_main_iteration_do(false);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        g_signal_handler_disconnect(frames, handler);
        g_signal_handler_disconnect(frames, starts);
        frameWaitMs = frameStart ? std::chrono::duration<double, std::milli>(*frameStart - started).count() : ms;
        return ms;
    }
};

// Made by the first benchmark, dropped before the toolkit goes (its temporary directories with it).
std::unique_ptr<Queue> shared;

Queue& queue() {
    if (!shared) shared = std::make_unique<Queue>();
    return *shared;
}

void measure(benchmark::State& state, bool transferring) {
    Queue& q = queue();
    if (!transferring) {
        q.harness.model().pauseAllDownloads();
        q.screen->settle();
    } else {
        q.harness.model().resumeAllDownloads();
        q.screen->settle();
    }
    // A row in the middle of the queue, which neither finishes nor leaves during the run; the
    // page is scrolled to it first, as a wheel would, since only rows near the view are made.
    q.focusRow("Cancel download, Title 250");
    // The first download is moving before the measurement starts.
    const auto warm = Clock::now();
    while (Clock::now() - warm < std::chrono::milliseconds(1500)) gtk_main_iteration_do(false);
    double worst = 0;
    double waited = 0;
    double longestStall = 0;
    bool down = true;
    for (auto _ : state) {
        // The meter runs over the key, its frame and the loop's next 50 ms; the clean-up of
        // finished files (this benchmark's own, to spare the disk) stays outside it.
        auto stalls = std::make_unique<zuno::bench::LoopStallMeter>();
        const double ms = q.keyToFrame(down ? GDK_KEY_Down : GDK_KEY_Up);
        down = !down;
        worst = std::max(worst, ms);
        waited += q.frameWaitMs;
        state.SetIterationTime(ms / 1000);
        // Between keys the loop runs as it would while the user reads the screen.
        const auto until = Clock::now() + std::chrono::milliseconds(50);
        while (Clock::now() < until) gtk_main_iteration_do(false);
        longestStall = std::max(longestStall, stalls->stop());
        q.removeFinished();
    }
    state.counters["worst_key_to_frame_ms"] = worst;
    // The mean wait for the frame to begin: while the previous key's focus transition still runs,
    // the frame clock ticks at the display's rate and the key's frame waits for the next tick.
    state.counters["frame_wait_ms"] = waited / static_cast<double>(state.iterations());
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["queued"] = static_cast<double>(q.harness.state().downloads.downloads.size());
}

// The same 500 rows with nothing moving: what the screen itself costs.
void BM_QueueArrowKeyToFrameAllPaused(benchmark::State& state) { measure(state, false); }
void BM_QueueArrowKeyToFrameWhileTransferring(benchmark::State& state) { measure(state, true); }
BENCHMARK(BM_QueueArrowKeyToFrameAllPaused)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueArrowKeyToFrameWhileTransferring)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Gtk::Main kit(argc, argv);
    zuno::theme::installTheme(Gdk::Screen::get_default());
    zuno::watchInputMode();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    shared.reset();
    benchmark::Shutdown();
    return 0;
}
