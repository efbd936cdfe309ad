// zuno-gallery [--lang CODE] [--size WxH] [--text-scale F] [--screenshot FILE] [--tiles N]
// [--timing]: every control in every state in the real theme. With --screenshot it draws once,
// writes a PNG and exits; with --timing it prints the time to its first drawn frame.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <functional>
#include <gtkmm/main.h>

#include "base/event_loop.h"
#include "gallery_window.h"
#include "ui/input/input_mode.h"
#include "ui/theme/theme.h"

namespace {

const auto started = std::chrono::steady_clock::now();

struct Arguments {
    std::string lang = "en";
    int width = 1280;
    int height = 720;
    double textScale = 1.0;
    std::string screenshot;
    std::size_t tiles = 100000;
    bool timing = false;
};

bool parse(int argc, char** argv, Arguments& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--lang" && hasValue) {
            out.lang = argv[++i];
        } else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &out.width, &out.height) != 2 || out.width < 320 ||
                out.height < 240)
                return false;
        } else if (arg == "--text-scale" && hasValue) {
            out.textScale = std::strtod(argv[++i], nullptr);
            if (!(out.textScale >= 0.5 && out.textScale <= 3)) return false;
        } else if (arg == "--screenshot" && hasValue) {
            out.screenshot = argv[++i];
        } else if (arg == "--tiles" && hasValue) {
            out.tiles = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--timing") {
            out.timing = true;
        } else {
            return false;
        }
    }
    return true;
}

bool rightToLeft(const std::string& lang) { return lang == "ar" || lang == "fa" || lang == "he"; }

// Draws the whole window into an image and writes it as PNG.
bool writeScreenshot(Gtk::Window& window, const std::string& file) {
    const int width = window.get_allocated_width();
    const int height = window.get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: zuno-gallery [--lang CODE] [--size WxH] [--text-scale F] "
                     "[--screenshot FILE] [--tiles N] [--timing]\n");
        return 2;
    }
    int gtkArgc = 1;
    Gtk::Main kit(gtkArgc, argv);
    if (rightToLeft(args.lang)) Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
    zuno::theme::installTheme(Gdk::Screen::get_default(), args.textScale);
    zuno::watchInputMode();

    zuno::GalleryWindow window(args.tiles, args.width);
    window.set_default_size(args.width, args.height);
    window.resize(args.width, args.height);
    int status = 0;
    bool firstFrame = true;
    zuno::Timer capture;
    struct FirstFrame {
        std::function<void()> run;
    } onFirstFrame{[&] {
        if (!firstFrame) return;
        firstFrame = false;
        if (args.timing) {
            const auto ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                    .count();
            std::printf("first-frame-ms %.1f\n", ms);
            std::fflush(stdout);
        }
        if (!args.screenshot.empty()) {
            // A little later, so the grid's deferred layout has placed its tiles.
            capture = zuno::Timer::once(300, [&] {
                status = writeScreenshot(window, args.screenshot) ? 0 : 1;
                window.hide();
            });
        }
    }};
    window.signal_map().connect([&] {
        GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
        g_signal_connect(clock, "after-paint",
                         G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                             static_cast<FirstFrame*>(data)->run();
                         }),
                         &onFirstFrame);
    });
    window.signal_hide().connect([] { Gtk::Main::quit(); });
    window.show();
    Gtk::Main::run();
    return status;
}
