// zuno-gallery as a program: screenshots in English and Arabic at two window sizes, kept in the
// build tree (ui-artefacts/) as test artefacts, with the palette's colours at known places and
// the layout mirrored in Arabic.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <cairo.h>
#include <gtest/gtest.h>

#include "ui/theme/palette.h"

namespace zuno {
namespace {

std::uint32_t pixel(cairo_surface_t* image, int x, int y) {
    const auto* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) | 0xFF000000;
}

// Within `tolerance` per channel: the highlight fades in, so it may still be a step short of
// its final colour when the picture is taken.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 12) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

std::string hex(std::uint32_t argb) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", argb & 0xFFFFFF);
    return buffer;
}

TEST(Gallery, ScreenshotsInEnglishAndArabicShowThePaletteAndMirror) {
    const std::filesystem::path bin = ZUNO_BIN_DIR;
    const auto artefacts = bin.parent_path() / "ui-artefacts";
    std::filesystem::create_directories(artefacts);
    const struct {
        const char* lang;
        int width, height;
    } shots[] = {{"en", 1280, 720}, {"ar", 1280, 720}, {"en", 1920, 1080}, {"ar", 1920, 1080}};
    for (const auto& shot : shots) {
        const std::string size = std::to_string(shot.width) + "x" + std::to_string(shot.height);
        const auto file = artefacts / ("gallery-" + std::string(shot.lang) + "-" + size + ".png");
        std::filesystem::remove(file);
        const std::string command = (bin / "zuno-gallery").string() + " --lang " + shot.lang +
                                    " --size " + size + " --screenshot " + file.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << file;
        EXPECT_EQ(cairo_image_surface_get_width(image), shot.width);
        EXPECT_EQ(cairo_image_surface_get_height(image), shot.height);

        // Places on the controls' side, measured from the reading start: the page, the primary
        // button at rest and the same button drawn with the key-mode highlight.
        const bool rtl = std::string(shot.lang) == "ar";
        auto at = [&](int x, int y) { return pixel(image, rtl ? shot.width - 1 - x : x, y); };
        const struct {
            const char* what;
            int x, y;
            std::uint32_t colour;
        } places[] = {{"page", 5, 300, palette::ink},
                      {"primary button", 35, 180, palette::accentStrong},
                      {"highlighted button", 160, 180, palette::white}};
        for (const auto& place : places) {
            EXPECT_TRUE(near(at(place.x, place.y), place.colour))
                << place.what << " in " << file.filename() << ": " << hex(at(place.x, place.y))
                << " instead of " << hex(place.colour);
        }
        cairo_surface_destroy(image);
    }
}

}  // namespace
}  // namespace zuno
