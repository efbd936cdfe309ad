// The visual foundation: layout metrics, palette choices, the generated style sheet,
// the program's own fonts, and the icon and avatar drawings.

#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "ui/controls/eyebrow.h"
#include "ui/controls/screen_header.h"
#include "ui/controls/surface.h"
#include "ui/theme/avatars.h"
#include "ui/theme/fonts.h"
#include "ui/theme/icons.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

TEST(LayoutMetrics, GutterAndWidthClasses) {
    // At the 4 percent that a width of 1000 gives, 200 would yield 8 and 3000 would yield 120, so
    // the expected 16 and 64 pin the floor and the ceiling of the gutter.
    EXPECT_EQ(M::gutter(200), 16);
    EXPECT_EQ(M::gutter(1000), 40);
    EXPECT_EQ(M::gutter(3000), 64);
    // The class depends on the width divided by the scale: 1000 at 1.25 counts as 800 and is
    // medium, and 1280 at 2 counts as 640 and is compact. The pairs 719/720 and 1279/1280 sit on
    // either side of a class boundary.
    const struct {
        double width, scale;
        WidthClass expected;
    } rows[] = {{1000, 1.25, WidthClass::medium}, {719, 1, WidthClass::compact},
                {720, 1, WidthClass::medium},     {1199, 1, WidthClass::wide},
                {1279, 1, WidthClass::expanded},  {1280, 1, WidthClass::widest},
                {1280, 2, WidthClass::compact}};
    for (const auto& row : rows) {
        EXPECT_EQ(widthClassOf(row.width, row.scale), row.expected) << row.width << " @" << row.scale;
    }
}

TEST(Palette, PlaceholderPairsWrapNegativeSeeds) {
    // Addresses are compared, not colours, so two entries that happen to look alike cannot hide a
    // wrong index. In C++ -1 % 7 is -1, so the wrap has to be corrected to reach 6, while -14 % 7
    // is already 0 and must not be pushed on to 7.
    EXPECT_EQ(&palette::filmArtPair(-1), &palette::filmArtPairs[6]);
    EXPECT_EQ(&palette::filmArtPair(7), &palette::filmArtPairs[0]);
    EXPECT_EQ(&palette::filmArtPair(-14), &palette::filmArtPairs[0]);
}

TEST(Theme, StyleSheetParsesAtEveryScaleAndCarriesThePalette) {
    for (double scale : {1.0, 1.25, 2.0}) {
        auto provider = Gtk::CssProvider::create();
        std::string error;
        // Connected before the load, because the signal fires while the sheet is being parsed.
        // Each error is appended with its line, plus one as GTK counts lines from zero, so a
        // failure lists them together.
        provider->signal_parsing_error().connect(
            [&error](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& e) {
                error += std::to_string(section->get_start_line() + 1) + ": " + e.what() + "\n";
            });
        EXPECT_NO_THROW(provider->load_from_data(theme::css(scale)));
        EXPECT_EQ(error, "") << "scale " << scale;
    }
    const std::string sheet = theme::css();
    for (std::uint32_t colour : {palette::ink, palette::accentStrong, palette::panel, palette::line}) {
        EXPECT_NE(sheet.find(theme::cssColor(colour)), std::string::npos) << theme::cssColor(colour);
    }
    EXPECT_NE(theme::css(2.0).find("font-size: 40.00px"), std::string::npos);  // title-large × 2
}

// The style of a control comes from the one sheet: a text colour, a corner radius and a page
// headline that follows the window width.
TEST(Theme, ControlsTakeTheirColourRadiusAndHeadlineSizeFromTheSheet) {
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    Eyebrow eyebrow("Live", palette::accent, false);
    Surface surface;
    surface.setRadius(20);
    ScreenHeader header("Title", "", 960);
    column.pack_start(eyebrow, Gtk::PACK_SHRINK);
    column.pack_start(surface, Gtk::PACK_SHRINK);
    column.pack_start(header, Gtk::PACK_SHRINK);
    window.add(column);
    window.show_all();

    Gtk::Label* label = nullptr;
    // Looks at direct children only; if there were several labels, the last one would win.
    for (Gtk::Widget* child : eyebrow.get_children()) {
        if (auto* found = dynamic_cast<Gtk::Label*>(child)) label = found;
    }
    // Fatal rather than an expectation, since the label is dereferenced next.
    ASSERT_NE(label, nullptr);
    GdkRGBA colour{};
    gtk_style_context_get_color(label->get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, &colour);
    // GTK keeps channels as fractions from 0 to 1, so adding 0.5 rounds to the nearest byte.
    // Without it 0x38, stored as 56 / 255, could come back as 55.99 and be cut to 55.
    EXPECT_EQ(static_cast<int>(colour.red * 255 + 0.5), 0xFF);
    EXPECT_EQ(static_cast<int>(colour.green * 255 + 0.5), 0x38);
    EXPECT_EQ(static_cast<int>(colour.blue * 255 + 0.5), 0x5C);

    int radius = 0;
    // A variadic call with no type checking: the pointer must match the type GTK gives the
    // property, here an int, and the list must end in a null pointer.
    gtk_style_context_get(surface.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "border-radius", &radius, nullptr);
    EXPECT_EQ(radius, 20);

    // Reads the size afresh from the title's style at each call, so it can be taken before and
    // after a resize. GTK hands over a copy of the font description, which is freed here, and
    // Pango sizes are in units of 1/PANGO_SCALE.
    const auto headlinePixels = [&] {
        Gtk::Label* title = dynamic_cast<Gtk::Label*>(header.get_children().front());
        PangoFontDescription* font = nullptr;
        gtk_style_context_get(title->get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "font", &font, nullptr);
        const double size = pango_font_description_get_size(font) / static_cast<double>(PANGO_SCALE);
        pango_font_description_free(font);
        return size;
    };
    const double narrow = headlinePixels();
    header.setWindowWidth(1920);
    EXPECT_GT(headlinePixels(), narrow) << "a wider window gets a larger headline";
    EXPECT_NE(theme::headlineClass(960), theme::headlineClass(1920));
    EXPECT_EQ(theme::headlineClass(100), theme::headlineClass(960)) << "26 pixels at the least";
}

TEST(Fonts, OwnFamiliesResolveThroughFontconfig) {
    // Without the program's own fonts registered the lookups below would say nothing useful, so a
    // failure stops the test here.
    ASSERT_TRUE(theme::loadAppFonts());
    for (const char* family : {"Outfit", "Noto Kufi Arabic", "Manrope"}) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        // Fontconfig expects both substitutions on a pattern before it is matched.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        // A match alone proves little, because Fontconfig falls back to the closest font it has;
        // the family name compared below shows whether the right one was found.
        ASSERT_NE(match, nullptr) << family;
        FcChar8* found = nullptr;
        // The string belongs to the match, so it is compared before the match is destroyed.
        FcPatternGetString(match, FC_FAMILY, 0, &found);
        EXPECT_STREQ(reinterpret_cast<const char*>(found), family);
        FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
}

// Alpha coverage of a rendered picture: how much of it the drawing covers.
double coverage(cairo_surface_t* surface) {
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    // Rows are stepped by the stride, which may be larger than w * 4. Byte 3 of each pixel is
    // alpha on a little-endian machine, and a pixel counts as covered above 128.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    long covered = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) covered += data[y * stride + x * 4 + 3] > 128;
    return static_cast<double>(covered) / (w * h);
}

TEST(Icons, EveryIconDrawsSomethingAndIsCached) {
    // The cast relies on the icon values running from 0 to kIconCount - 1 without gaps.
    for (int i = 0; i < kIconCount; ++i) {
        const auto icon = static_cast<IconName>(i);
        const double covered = coverage(Icons::picture(icon, 48));
        // At 48 by 48 there are 2304 pixels, so an icon must cover at least 47 of them, which
        // rules out a blank picture, and at most 2073, which rules out a filled square.
        EXPECT_GT(covered, 0.02) << name(icon);
        EXPECT_LT(covered, 0.9) << name(icon);
    }
    // The loop has already asked for the play icon at 48, so asking again must not add an entry. A
    // text such as "10" makes a different picture and adds exactly one.
    const auto before = Icons::cachedCount();
    Icons::picture(IconName::play, 48);
    EXPECT_EQ(Icons::cachedCount(), before);
    Icons::picture(IconName::seekForward, 48, "10");
    EXPECT_EQ(Icons::cachedCount(), before + 1);
}

TEST(Icons, ChevronsMirrorInRightToLeftOthersDoNot) {
    // Draws on a fresh transparent surface that the caller has to destroy.
    auto render = [](IconName icon, bool rtl) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
        cairo_t* cr = cairo_create(s);
        Icons::paint(cr, icon, 0, 0, 24, palette::white, rtl);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        return s;
    };
    // Compares alpha only, pairing column x with column 23 - x, so column 0 of one picture is held
    // against column 23 of the other.
    auto mirrorEqual = [](cairo_surface_t* a, cairo_surface_t* b) {
        const int stride = cairo_image_surface_get_stride(a);
        const unsigned char* pa = cairo_image_surface_get_data(a);
        const unsigned char* pb = cairo_image_surface_get_data(b);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (pa[y * stride + x * 4 + 3] != pb[y * stride + (23 - x) * 4 + 3]) return false;
        return true;
    };
    for (IconName icon : {IconName::chevronLeft, IconName::chevronRight, IconName::play}) {
        cairo_surface_t* ltr = render(icon, false);
        cairo_surface_t* rtl = render(icon, true);
        // This works only for icons that are not symmetrical themselves: a symmetrical one equals
        // its own mirror image and would fail here although it is not mirrored.
        EXPECT_EQ(mirrorEqual(ltr, rtl), Icons::mirrors(icon)) << name(icon);
        // The counterpart check: an icon that does not mirror must be identical byte for byte in
        // both directions.
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(ltr), cairo_image_surface_get_data(rtl),
                              cairo_image_surface_get_stride(ltr) * 24) == 0,
                  !Icons::mirrors(icon))
            << name(icon);
        cairo_surface_destroy(ltr);
        cairo_surface_destroy(rtl);
    }
}

TEST(Avatars, FacesAndColoursClampAndDiffer) {
    // Faces clamp to 0 to 15 and colours to 0 to 7, so face 20 becomes 15 and colour 99 becomes 7.
    EXPECT_EQ(Avatars::key(20, 3), "15|3");
    EXPECT_EQ(Avatars::key(-2, 99), "0|7");
    // Compares pointers: clamped and direct requests must share one surface.
    EXPECT_EQ(Avatars::picture(20, 3), Avatars::picture(15, 3));
    // Every face is its own drawing.
    for (int a = 0; a < Avatars::kFaces; ++a)
        for (int b = a + 1; b < Avatars::kFaces; ++b)
            EXPECT_NE(Avatars::svg(a, 0), Avatars::svg(b, 0)) << a << " vs " << b;
    // The background is the colour's own.
    cairo_surface_t* picture = Avatars::picture(0, 1);
    cairo_surface_flush(picture);
    // An ARGB32 pixel is a native 32-bit value with alpha in the top byte, so the top left pixel
    // can be compared with the palette entry as a whole number.
    const auto* corner = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture));
    EXPECT_EQ(*corner, palette::avatarColors[1]);
}

}  // namespace
}  // namespace zuno
