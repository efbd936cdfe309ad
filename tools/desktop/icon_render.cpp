// zuno-icon-render: draws the application icon's SVG as a square PNG of each size the icon
// theme expects, at build time, so the drawing has one source.
//
//   zuno-icon-render <icon.svg> <output folder> <size>...
//
// writes <output folder>/<size>x<size>/apps/<icon name>.png for each size.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace fs = std::filesystem;

namespace {

bool render(RsvgHandle* handle, int size, const fs::path& output) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // The drawing is fitted into this square whatever size the SVG itself declares.
    const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (!drawn) {
        std::fprintf(stderr, "cannot draw the icon: %s\n", error != nullptr ? error->message : "?");
        g_clear_error(&error);
    }
    cairo_destroy(cr);
    // A failed drawing is never written, so no blank icon is left behind under a valid name.
    const bool written = drawn && cairo_surface_write_to_png(surface, output.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // A drawing failure has already been reported above, so only the write is reported here.
    if (drawn && !written) std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name, the SVG, the folder and at least one size make four.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <icon.svg> <output folder> <size>...\n", argv[0]);
        return 2;
    }
    const fs::path svg = argv[1];
    const fs::path folder = argv[2];
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(svg.c_str(), &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot read %s: %s\n", svg.c_str(), error != nullptr ? error->message : "?");
        g_clear_error(&error);
        return 1;
    }
    // A bad size or a failed picture does not stop the remaining ones; the status keeps the latest
    // failure, 2 for a bad size and 1 for a picture.
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        // atoi gives 0 for text that does not start with a number, which the next check rejects
        // along with negative sizes.
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "not a size: %s\n", argv[i]);
            status = 2;
            continue;
        }
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const fs::path dir = folder / square / "apps";
        // The error is not examined because a missing folder makes the PNG write fail, and that is
        // reported.
        std::error_code ignored;
        fs::create_directories(dir, ignored);
        // The icon is named after the SVG: app.svg at size 48 becomes 48x48/apps/app.png.
        if (!render(handle, size, dir / (svg.stem().string() + ".png"))) status = 1;
    }
    g_object_unref(handle);
    return status;
}
