/*
 * Composes a GTK style sheet as text from palette colours and widget class names, then attaches it
 * to a screen. installTheme asks css for the sheet, and css turns palette values into CSS colours
 * through cssColor.
 */
#include "ui/theme.h"

#include <cstdio>
#include <set>

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace zuno::theme {

namespace {

// Family names with spaces need the inner quotes in CSS; later names are fallbacks for glyphs the
// earlier ones lack.
constexpr const char* kManrope = "Manrope, \"Noto Sans Arabic\"";
constexpr const char* kOutfit = "Outfit, \"Noto Kufi Arabic\", Manrope, \"Noto Sans Arabic\"";

}  // namespace

std::string cssColor(std::uint32_t argb) {
    const unsigned alpha = (argb >> 24) & 0xFF;
    const unsigned red = (argb >> 16) & 0xFF;
    const unsigned green = (argb >> 8) & 0xFF;
    const unsigned blue = argb & 0xFF;
    // The longest result, "rgba(255, 255, 255, 0.996)", has 26 characters, so it fits with its
    // terminator. Opaque input takes the short form: 0xFF102030 becomes #102030.
    char buffer[48];
    if (alpha == 0xFF) {
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", red, green, blue);
    } else {
        std::snprintf(buffer, sizeof buffer, "rgba(%u, %u, %u, %.3f)", red, green, blue,
                      alpha / 255.0);
    }
    return buffer;
}

std::string css() {
    const std::string ink = cssColor(palette::ink);
    const std::string text = cssColor(palette::text);
    std::string sheet;
    sheet += "." + std::string(kPage) + " { background-color: " + ink + "; color: " +
             text + "; font-family: " + kManrope + "; }\n";
    sheet += "." + std::string(kWordmark) + " { font-family: " + kOutfit +
             "; font-weight: 800; font-size: 40px; letter-spacing: 6px; color: " + text + "; }\n";
    sheet += "." + std::string(kMessageTile) + " { background-color: " +
             cssColor(palette::raised) + "; border-radius: 18px; }\n";
    sheet += "." + std::string(kTitleLarge) + " { font-family: " + kManrope +
             "; font-weight: 700; font-size: 20px; color: " + text + "; }\n";
    return sheet;
}

void installTheme(const Glib::RefPtr<Gdk::Screen>& screen) {
    static std::set<GdkScreen*> themed;
    // insert reports false for a screen already in the set, so repeated calls don't stack
    // duplicate providers.
    if (!themed.insert(screen->gobj()).second) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css());
    // The style context holds its own reference, so the provider outlives this local.
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace zuno::theme
