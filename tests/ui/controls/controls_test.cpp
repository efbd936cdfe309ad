// Controls checked against the outside: the QR code read back by a real decoder, and where
// artwork is placed in its box.

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "ui/controls/media_art.h"
#include "ui/controls/qr_code_view.h"

namespace zuno {
namespace {

// Checks two controls by their results: artwork placement as plain numbers, and a QR code by
// painting it to an image, saving that as a PNG and comparing what zbarimg reads with the encoded
// text. The helper here collects what a shell command prints and strips the line ends at its end,
// so the decoded text can be compared directly. A command that cannot start or prints nothing
// gives an empty string, which is how the QR test learns that the decoder is missing and skips
// itself.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(MediaArt, PicturesCoverOrFitAndBackdropsAlignToTheTop) {
    using Fit = MediaArt::Fit;
    using Align = MediaArt::Alignment;
    // Each row gives the box, the picture, and the expected x, y and scale. Cover takes the larger
    // ratio: 320/160 = 2 beats 180/180 = 1, so the picture becomes 360 high and starts at (180 -
    // 360) / 2 = -90. Contain takes the smaller: 100/400 = 0.25 gives a height of 25 and y = 37.5.
    const struct {
        const char* what;
        double w, h, pw, ph;
        Fit fit;
        Align align;
        MediaArt::Placement expected;
    } rows[] = {
        {"a wide picture covering a poster is cropped at both sides", 200, 300, 400, 300, Fit::cover, Align::centre, {-100, 0, 1}},
        {"a tall picture covering a landscape box is cropped above and below", 320, 180, 160, 180, Fit::cover, Align::centre, {0, -90, 2}},
        {"a backdrop aligned to the top keeps its top edge", 320, 180, 160, 180, Fit::cover, Align::top, {0, 0, 2}},
        {"a logo fits inside, centred", 300, 100, 100, 100, Fit::contain, Align::centre, {100, 0, 1}},
        {"a wide logo fits the width", 100, 100, 400, 100, Fit::contain, Align::centre, {0, 37.5, 0.25}},
        {"an empty picture is left alone", 100, 100, 0, 0, Fit::cover, Align::centre, {0, 0, 1}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MediaArt::place(row.w, row.h, row.pw, row.ph, row.fit, row.align), row.expected) << row.what;
    }
}

TEST(QrCodeView, DecodesToItsTextWithAFourModuleQuietZone) {
    if (run("command -v zbarimg").empty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    test::TempDir dir;
    const std::string texts[] = {
        "https://zuno.example/pair#k=4f9c2d1e8b7a6350",
        std::string(100, 'x').replace(0, 20, "zuno://pair?code=ABC"),  // 100 characters
    };
    for (const std::string& text : texts) {
        const auto matrix = QrCodeView::encode(text);
        ASSERT_GT(matrix.width, 0);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 220, 220);
        cairo_t* cr = cairo_create(surface);
        QrCodeView::paint(cr, matrix, 220);
        cairo_destroy(cr);
        // Finishes pending drawing before the pixels are read straight from the surface's memory.
        cairo_surface_flush(surface);

        // Quiet zone: every pixel within four modules of the edge is white.
        const int quiet = static_cast<int>(220.0 / (matrix.width + 8) * 4);
        const int stride = cairo_image_surface_get_stride(surface);
        const auto* data = cairo_image_surface_get_data(surface);
        bool white = true;
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 220; ++x)
                if ((x < quiet || y < quiet || x >= 220 - quiet || y >= 220 - quiet) &&
                    *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) != 0xFFFFFFFF)
                    white = false;
        EXPECT_TRUE(white) << text.size() << " characters";

        const auto png = dir / "qr.png";
        ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
        EXPECT_EQ(run("zbarimg --raw -q " + png.string()), text);
    }
}

}  // namespace
}  // namespace zuno
