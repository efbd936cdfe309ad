// zuno-gallery as a program: screenshots in English, Arabic and German at two window sizes, and
// with the confirmation dialog and the menu of further actions open, kept in the build tree
// (ui-artefacts/) as test artefacts, with the palette's colours at known places and the layout
// mirrored in Arabic. And the gallery window itself, built in each language, shows no English
// placeholder.

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "gallery_kit.h"
#include "gallery_texts.h"
#include "gallery_window.h"
#include "ui/language_switch.h"
#include "ui/strings/languages.h"
#include "ui/strings/strings.h"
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

TEST(Gallery, ScreenshotsInThreeLanguagesShowThePaletteMirrorAndOpenDialogs) {
    const std::filesystem::path bin = ZUNO_BIN_DIR;
    const auto artefacts = bin.parent_path() / "ui-artefacts";
    std::filesystem::create_directories(artefacts);
    struct Place {
        const char* what;
        int x, y;  // from the reading start
        std::uint32_t colour;
    };
    const struct {
        const char* lang;
        int width, height;
        const char* open;
        std::vector<Place> places;
    } shots[] = {
        {"en", 1280, 720, "", {{"page", 5, 300, palette::ink}}},
        {"ar", 1280, 720, "", {{"page", 5, 300, palette::ink}}},
        {"de", 1280, 720, "", {{"page", 5, 300, palette::ink}}},
        {"en", 1920, 1080, "", {{"page", 5, 300, palette::ink}}},
        {"ar", 1920, 1080, "", {{"page", 5, 300, palette::ink}}},
        // The dialog stands in the middle of the window, over a veiled page.
        {"en", 1280, 720, "confirm", {{"dialog", 400, 260, palette::panel}}},
        {"ar", 1280, 720, "confirm", {{"dialog", 400, 260, palette::panel}}},
        // The menu opens above its button near the bottom of the controls.
        {"en", 1280, 720, "menu", {{"menu", 20, 615, palette::panel}}},
    };
    for (const auto& shot : shots) {
        const std::string size = std::to_string(shot.width) + "x" + std::to_string(shot.height);
        const std::string open = shot.open;
        const auto file = artefacts / ("gallery-" + std::string(shot.lang) + "-" + size +
                                       (open.empty() ? "" : "-" + open) + ".png");
        std::filesystem::remove(file);
        const std::string command = (bin / "zuno-gallery").string() + " --lang " + shot.lang +
                                    " --size " + size + " --screenshot " + file.string() +
                                    (open.empty() ? "" : " --open " + open);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << file;
        EXPECT_EQ(cairo_image_surface_get_width(image), shot.width);
        EXPECT_EQ(cairo_image_surface_get_height(image), shot.height);

        const bool rtl = std::string(shot.lang) == "ar";
        auto at = [&](int x, int y) { return pixel(image, rtl ? shot.width - 1 - x : x, y); };
        for (const auto& place : shot.places) {
            EXPECT_TRUE(near(at(place.x, place.y), place.colour))
                << place.what << " in " << file.filename() << ": " << hex(at(place.x, place.y))
                << " instead of " << hex(place.colour);
        }
        if (open.empty()) {
            // The primary button at rest starts the first column of buttons; the row's next
            // button is the same one drawn with the key-mode highlight. Where the row lies
            // depends on the language's line heights, so it is found from the first.
            int top = -1;
            for (int y = 60; y < shot.height / 2 && top < 0; ++y) {
                if (near(at(35, y), palette::accentStrong)) top = y;
            }
            ASSERT_GE(top, 0) << "no primary button in " << file.filename();
            const int y = top + 6;
            int x = 35;
            while (x < shot.width / 2 && near(at(x, y), palette::accentStrong)) ++x;
            EXPECT_GT(x - 35, 60) << "primary button too narrow in " << file.filename();
            int highlight = -1;
            for (int step = x; step < x + 40 && highlight < 0; ++step) {
                if (near(at(step, y), palette::white, 20)) highlight = step;
            }
            ASSERT_GE(highlight, 0) << "no highlighted button after the primary one in " << file.filename();
            EXPECT_TRUE(near(at(highlight + 12, y), palette::white, 20))
                << file.filename() << ": " << hex(at(highlight + 12, y));
        }
        cairo_surface_destroy(image);
    }
}

// Every text a widget of `widget`'s tree shows or names: label texts, tooltips and the names
// assistive technology reads.
void collectTexts(GtkWidget* widget, std::vector<std::string>& into) {
    if (GTK_IS_LABEL(widget)) into.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (gchar* tooltip = gtk_widget_get_tooltip_text(widget)) {
        into.emplace_back(tooltip);
        g_free(tooltip);
    }
    if (const char* name = atk_object_get_name(gtk_widget_get_accessible(widget))) into.emplace_back(name);
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget),
                             [](GtkWidget* child, gpointer data) {
                                 collectTexts(child, *static_cast<std::vector<std::string>*>(data));
                             },
                             &into);
    }
}

// Built in another language, the gallery shows that language's texts: no English text of the
// string tables or of the gallery's captions that the language words differently, and the
// captions and a few control texts of the language itself.
TEST(Gallery, BuiltInEachLanguageShowsNoEnglishPlaceholder) {
    const Strings& english = stringTable("en");
    for (const LanguageInfo& language : supportedLanguages()) {
        if (language.code == "en") continue;
        applyLanguage(language.code);
        const Strings& S = currentStrings();
        // English texts the language never uses for any entry.
        std::set<std::string> own;
        forEachEntry(S, [&](std::string_view, const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, Strings::Text>) {
                own.insert(value);
            } else if constexpr (std::is_same_v<Value, Strings::TextList>) {
                own.insert(value.begin(), value.end());
            } else {
                for (const auto& [key, text] : value) own.insert(text);
            }
        });
        std::set<std::string> englishOnly;
        forEachEntry(english, [&](std::string_view, const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Strings::Text>) {
                if (own.count(value) == 0) englishOnly.insert(value);
            }
        });
        const GalleryTexts& G = galleryTexts(language.code);
        const GalleryTexts& E = galleryTexts("en");
        for (auto [mine, theirs] : {std::pair{G.title, E.title}, {G.buttons, E.buttons},
                                    {G.focused, E.focused}, {G.hovered, E.hovered}}) {
            if (mine != theirs) englishOnly.insert(std::string(theirs));
        }

        std::vector<std::string> shown;
        {
            GalleryWindow window(100, 1280);
            window.buildLowerSections();
            collectTexts(GTK_WIDGET(window.gobj()), shown);
            KitWindow kit(1280);
            collectTexts(GTK_WIDGET(kit.gobj()), shown);
        }
        const std::set<std::string> shownSet(shown.begin(), shown.end());
        for (const auto& text : shown) {
            EXPECT_EQ(englishOnly.count(text), 0u) << language.code << " shows English \"" << text << "\"";
            EXPECT_EQ(text.find(english.removedFrom("")), std::string::npos) << language.code << ": " << text;
        }
        for (const std::string& expected : {std::string(G.title), std::string(G.focused), S.back, S.undo, S.moreActions, S.loading}) {
            EXPECT_EQ(shownSet.count(expected), 1u) << language.code << " lacks \"" << expected << "\"";
        }
    }
    applyLanguage("en");
}

}  // namespace
}  // namespace zuno
