// zuno-gallery [--lang CODE] [--size WxH] [--text-scale F] [--screenshot FILE] [--tiles N]
// [--page controls|kit] [--open NAME] [--timing]: every control in every state in the real theme
// and the given interface language; the kit page holds the pieces screens are assembled from
// (rails, sheets, cards, menus, grids). With --screenshot it draws once, writes a PNG and exits;
// --open shows a page's dialog, menu or sheet first (controls: confirm, menu; kit: sheet, card,
// popup), so the picture includes it. With
// --timing it prints the time to its first drawn frame and what the start-up spent it on, and
// exits after that frame unless a screenshot was asked for.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/main.h>

#include "base/event_loop.h"
#include "gallery_kit.h"
#include "gallery_window.h"
#include "ui/gamepad/gamepads.h"
#include "ui/input/input_mode.h"
#include "ui/language_switch.h"
#include "ui/theme/theme.h"

namespace {

const auto started = std::chrono::steady_clock::now();

double msSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

struct Arguments {
    std::string lang = "en";
    int width = 1280;
    int height = 720;
    double textScale = 1.0;
    std::string screenshot;
    std::size_t tiles = 100000;
    std::string open;
    std::string page = "controls";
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
        } else if (arg == "--open" && hasValue) {
            out.open = argv[++i];
        } else if (arg == "--page" && hasValue) {
            out.page = argv[++i];
            if (out.page != "controls" && out.page != "kit") return false;
        } else if (arg == "--timing") {
            out.timing = true;
        } else {
            return false;
        }
    }
    return true;
}

// The steps of the start-up and when each ended, for --timing.
struct Phases {
    std::vector<std::pair<const char*, double>> marks;
    void mark(const char* name) { marks.emplace_back(name, msSinceStart()); }
    void print() const {
        double previous = 0;
        for (const auto& [name, at] : marks) {
            std::printf("phase-ms %s %.1f\n", name, at - previous);
            previous = at;
        }
    }
};

// Draws `window` into `cr`, then every other visible toplevel that stands over it (the
// confirmation dialog) at its place relative to the window, as the screen shows them.
void drawWithDialogs(Gtk::Window& window, cairo_t* cr) {
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        auto* other = GTK_WINDOW(item->data);
        // Tooltips are transient for the window too; only modal dialogs count.
        if (other == window.gobj() || !gtk_widget_get_visible(GTK_WIDGET(other)) ||
            gtk_window_get_transient_for(other) != window.gobj() || !gtk_window_get_modal(other))
            continue;
        // Centred on the window, as the dialog asks the window manager to place it.
        const int w = gtk_widget_get_allocated_width(GTK_WIDGET(other));
        const int h = gtk_widget_get_allocated_height(GTK_WIDGET(other));
        cairo_save(cr);
        // The dialog dims what is behind it only by standing over it; a light veil makes the
        // picture read the same way.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_paint(cr);
        cairo_translate(cr, (window.get_allocated_width() - w) / 2, (window.get_allocated_height() - h) / 2);
        gtk_widget_draw(GTK_WIDGET(other), cr);
        cairo_restore(cr);
    }
    g_list_free(toplevels);
}

// Moves the pointer onto an empty part of the page, so that no control is hovered and no tooltip
// shows by chance of where the pointer happened to be.
void parkPointer(Gtk::Window& window) {
    GdkWindow* gdkWindow = window.get_window()->gobj();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdkWindow));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return;
    int x = 0, y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    const bool rtl = window.get_direction() == Gtk::TEXT_DIR_RTL;
    gdk_device_warp(pointer, gdk_window_get_screen(gdkWindow),
                    x + (rtl ? window.get_allocated_width() - 6 : 5), y + 300);
}

bool writeScreenshot(Gtk::Window& window, const std::string& file) {
    const int width = window.get_allocated_width();
    const int height = window.get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    drawWithDialogs(window, cr);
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
                     "[--screenshot FILE] [--tiles N] [--page controls|kit] [--open NAME] [--timing]\n");
        return 2;
    }
    Phases phases;
    // The gallery draws nothing with OpenGL. Left on, GDK probes GL visuals when it opens the
    // display, which loads the whole GL driver stack (hundreds of milliseconds of relocations
    // and page faults on this machine) before the first widget exists. A GDK_GL the user set
    // is kept.
    g_setenv("GDK_GL", "disable", FALSE);
    int gtkArgc = 1;
    Gtk::Main kit(gtkArgc, argv);
    phases.mark("gtk");
    // Texts, direction and GTK's own texts in the chosen language before anything is built.
    zuno::applyLanguage(args.lang);
    phases.mark("language");
    zuno::theme::installTheme(Gdk::Screen::get_default(), args.textScale);
    zuno::watchInputMode();
    phases.mark("theme");

    std::unique_ptr<zuno::GalleryPage> page;
    if (args.page == "kit") {
        page = std::make_unique<zuno::KitWindow>(args.width);
    } else {
        page = std::make_unique<zuno::GalleryWindow>(args.tiles, args.width);
    }
    if (!args.open.empty() && !page->opens(args.open)) {
        std::fprintf(stderr, "zuno-gallery: the %s page cannot open \"%s\"\n", args.page.c_str(), args.open.c_str());
        return 2;
    }
    zuno::GalleryPage& window = *page;
    window.set_default_size(args.width, args.height);
    window.resize(args.width, args.height);
    phases.mark("build");
    int status = 0;
    bool firstFrame = true;
    zuno::Timer capture;
    Gtk::Window* dialog = nullptr;
    bool shotPending = false;
    struct FirstFrame {
        std::function<void()> run;
    } onFirstFrame{[&] {
        if (shotPending) {
            shotPending = false;
            status = writeScreenshot(window, args.screenshot) ? 0 : 1;
            // The dialog answers and goes away on its own before the window closes.
            if (dialog != nullptr) dialog->close();
            capture = zuno::Timer::once(0, [&] { window.hide(); });
            return;
        }
        if (!firstFrame) return;
        firstFrame = false;
        phases.mark("paint");
        // Game pads steer the gallery as they steer the program; the watcher starts once the
        // window is on screen and reads the pads only while the window is active.
        zuno::Gamepads& gamepads = zuno::watchGamepads();
        window.property_is_active().signal_changed().connect(
            [&window, &gamepads] { gamepads.setWindowFocused(window.is_active()); });
        if (args.timing) {
            phases.print();
            std::printf("first-frame-ms %.1f\n", msSinceStart());
            std::fflush(stdout);
        }
        if (args.screenshot.empty() && args.timing) {
            // Timing alone: the first frame is all that was asked for.
            capture = zuno::Timer::once(0, [&] { window.hide(); });
        }
        if (!args.screenshot.empty()) {
            // Key mode with the first grid tile focused, so the picture shows the focus drawing
            // of a real focus as well as the states the gallery sets by hand.
            parkPointer(window);
            zuno::InputMode::noteKey(false);
            dialog = window.prepareForPicture(args.open);
            // A little later, so the grid's deferred layout has placed its tiles and the
            // highlight has faded in.
            capture = zuno::Timer::once(400, [&] {
                // The picture is taken after the next frame, when everything added since (the
                // lower sections) is laid out and drawn.
                window.completeLayout();
                shotPending = true;
                window.queue_draw();
            });
        }
    }};
    // The first frame's own steps: showing (realize and styles) until layout starts, layout
    // (measuring text and sizing widgets) until painting starts, then painting.
    struct FrameSteps {
        Phases* phases;
        bool laidOut = false;
        bool painted = false;
    } steps{&phases};
    window.signal_map().connect([&] {
        GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
        g_signal_connect(clock, "layout", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                             auto* s = static_cast<FrameSteps*>(data);
                             if (!s->laidOut) s->phases->mark("show");
                             s->laidOut = true;
                         }),
                         &steps);
        g_signal_connect(clock, "paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                             auto* s = static_cast<FrameSteps*>(data);
                             if (!s->painted) s->phases->mark("layout");
                             s->painted = true;
                         }),
                         &steps);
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
