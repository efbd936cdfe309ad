/*
 * Turns an icon name into a tinted picture on a Cairo context. Painting works out the size in
 * device pixels and asks for a picture of that size; on a cache miss the icon's shapes are
 * collected as SVG elements, wrapped into one document and rendered by librsvg into a new surface.
 * The cache owns the surfaces and drops none while the program runs, so callers must not destroy
 * what they get. Colour is not part of the key, because it is applied through the picture's alpha
 * when painting.
 */
#include "ui/theme/icons.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <librsvg/rsvg.h>

namespace zuno {

namespace {

// One icon: its parts, drawn in order, and the stroke width shared by its stroked parts.
struct Drawing {
    double stroke = 2;
    std::vector<std::string> parts;

    // Stroked shapes carry no paint attributes: they inherit the white stroke, the missing fill
    // and the round caps from the group that Icons::svg puts around them. Each method returns the
    // object itself so that calls can be chained.
    Drawing& line(double x1, double y1, double x2, double y2) {
        char b[160];
        std::snprintf(b, sizeof b, "<path d=\"M%g %gL%g %g\"/>", x1, y1, x2, y2);
        parts.emplace_back(b);
        return *this;
    }
    // The path data goes into the attribute unescaped, so it must hold no quotes or markup; draw
    // passes only literals.
    Drawing& path(std::string_view d) {
        parts.push_back("<path d=\"" + std::string(d) + "\"/>");
        return *this;
    }
    // The element's own attributes override the group's, turning the stroke off and the fill on.
    // The shape therefore ends at its path, without the half stroke width that an outlined one
    // adds on each side.
    Drawing& fill(std::string_view d) {
        parts.push_back("<path stroke=\"none\" fill=\"#fff\" d=\"" + std::string(d) + "\"/>");
        return *this;
    }
    Drawing& rect(double x, double y, double w, double h, double r) {
        char b[200];
        std::snprintf(b, sizeof b, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\"/>",
                      x, y, w, h, r);
        parts.emplace_back(b);
        return *this;
    }
    Drawing& fillRect(double x, double y, double w, double h, double r) {
        char b[240];
        std::snprintf(b, sizeof b,
                      "<rect stroke=\"none\" fill=\"#fff\" x=\"%g\" y=\"%g\" width=\"%g\" "
                      "height=\"%g\" rx=\"%g\"/>",
                      x, y, w, h, r);
        parts.emplace_back(b);
        return *this;
    }
    Drawing& circle(double cx, double cy, double r, bool filled = false) {
        char b[200];
        std::snprintf(b, sizeof b, "<circle %scx=\"%g\" cy=\"%g\" r=\"%g\"/>",
                      filled ? "stroke=\"none\" fill=\"#fff\" " : "", cx, cy, r);
        parts.emplace_back(b);
        return *this;
    }
};

constexpr const char* kStar =
    "M12 3.2l2.7 5.5 6 .9-4.35 4.25 1.03 6L12 17l-5.38 2.85 1.03-6L3.3 9.6l6-.9z";

// Coordinates lie on the 24 × 24 grid with y pointing down, and later shapes paint over earlier
// ones. There is no default branch: a value outside the cases gives a drawing without shapes,
// which renders as a transparent picture.
Drawing draw(IconName icon) {
    Drawing d;
    switch (icon) {
    case IconName::alert:
        d.circle(12, 12, 9).line(12, 7.5, 12, 12.5).circle(12, 16.2, 1.15, true);
        break;
    case IconName::aspect:
        d.rect(3, 5, 18, 14, 2.5).path("M7 12V9h3").path("M17 12v3h-3");
        break;
    case IconName::audio:
        d.path("M4 14v-2a8 8 0 0 1 16 0v2").rect(3.5, 13.5, 4, 6.5, 1.5).rect(16.5, 13.5, 4, 6.5, 1.5);
        break;
    case IconName::calendar:
        d.rect(3.5, 5, 17, 15.5, 2.5).line(3.5, 10, 20.5, 10).line(8, 3, 8, 7).line(16, 3, 16, 7);
        break;
    case IconName::check:
        d.stroke = 2.4;
        d.path("M5 12.5l4.5 4.5L19 7.5");
        break;
    case IconName::chevronLeft:
        d.stroke = 2.4;
        d.path("M15 5l-7 7 7 7");
        break;
    case IconName::chevronRight:
        d.stroke = 2.4;
        d.path("M9 5l7 7-7 7");
        break;
    case IconName::clock:
        d.circle(12, 12, 9).path("M12 7v5l3.5 2");
        break;
    case IconName::close:
        d.stroke = 2.4;
        d.line(6, 6, 18, 18).line(18, 6, 6, 18);
        break;
    case IconName::cloud:
        d.path("M7 18.5h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.6 9.1 4.7 4.7 0 0 0 7 18.5z");
        break;
    case IconName::download:
        d.line(12, 3.5, 12, 15).path("M7 10.5l5 5 5-5").line(4.5, 20, 19.5, 20);
        break;
    case IconName::exitFullscreen:
        d.path("M9 4v5H4").path("M15 4v5h5").path("M9 20v-5H4").path("M15 20v-5h5");
        break;
    case IconName::external:
        d.path("M14 4h6v6").line(20, 4, 11, 13).path("M18 14v4.5a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 4 18.5v-11A1.5 1.5 0 0 1 5.5 6H10");
        break;
    case IconName::eye:
        d.path("M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z").circle(12, 12, 3);
        break;
    case IconName::eyeOff:
        // The outline comes in two pieces, with gaps at the upper left and lower right where the
        // slash crosses it. The inner ring is cut to a half arc that starts and ends on the slash.
        d.path("M9.9 5.8A9.6 9.6 0 0 1 12 5.5c6 0 9.5 6.5 9.5 6.5a16 16 0 0 1-2.6 3.4")
            .path("M6.4 7.1A15.7 15.7 0 0 0 2.5 12S6 18.5 12 18.5a9.4 9.4 0 0 0 4.9-1.4")
            .path("M9.9 9.9a3 3 0 0 0 4.2 4.2")
            .line(3.5, 3.5, 20.5, 20.5);
        break;
    case IconName::film:
        d.rect(3.5, 3.5, 17, 17, 2.5).line(8, 3.5, 8, 20.5).line(16, 3.5, 16, 20.5)
            .line(3.5, 12, 20.5, 12).line(3.5, 8, 8, 8).line(16, 8, 20.5, 8).line(3.5, 16, 8, 16)
            .line(16, 16, 20.5, 16);
        break;
    case IconName::fullscreen:
        d.path("M4 9V4h5").path("M20 9V4h-5").path("M4 15v5h5").path("M20 15v5h-5");
        break;
    case IconName::grid:
        d.rect(4, 4, 6.5, 6.5, 1.5).rect(13.5, 4, 6.5, 6.5, 1.5).rect(4, 13.5, 6.5, 6.5, 1.5)
            .rect(13.5, 13.5, 6.5, 6.5, 1.5);
        break;
    case IconName::history:
        d.path("M3.5 12a8.5 8.5 0 1 0 2.5-6").path("M3.5 4v4.5H8").path("M12 8v4.5l3 2");
        break;
    case IconName::home:
        d.path("M4 10.5L12 4l8 6.5V19a1.5 1.5 0 0 1-1.5 1.5H15V15h-6v5.5H5.5A1.5 1.5 0 0 1 4 19z");
        break;
    case IconName::info:
        d.circle(12, 12, 9).line(12, 11, 12, 16.5).circle(12, 7.8, 1.15, true);
        break;
    case IconName::list:
        d.line(9, 6, 20, 6).line(9, 12, 20, 12).line(9, 18, 20, 18).circle(4.8, 6, 1.2, true)
            .circle(4.8, 12, 1.2, true).circle(4.8, 18, 1.2, true);
        break;
    case IconName::live:
        d.circle(12, 12, 2.6, true).path("M7.8 7.8a6 6 0 0 0 0 8.4").path("M16.2 7.8a6 6 0 0 1 0 8.4")
            .path("M5 5a10 10 0 0 0 0 14").path("M19 5a10 10 0 0 1 0 14");
        break;
    case IconName::lock:
        d.rect(5, 10.5, 14, 10, 2.5).path("M8 10.5V7.5a4 4 0 0 1 8 0v3").line(12, 14.5, 12, 16.5);
        break;
    case IconName::menu:
        d.line(4, 6.5, 20, 6.5).line(4, 12, 20, 12).line(4, 17.5, 20, 17.5);
        break;
    case IconName::more:
        d.circle(5.5, 12, 1.9, true).circle(12, 12, 1.9, true).circle(18.5, 12, 1.9, true);
        break;
    case IconName::moveTop:
        d.line(5, 4.5, 19, 4.5).line(12, 20, 12, 9).path("M7 13.5l5-5 5 5");
        break;
    case IconName::mute:
        // The speaker body is the same path in mute, volume and volumeLow, so switching between
        // them changes only the marks to its right.
        d.fill("M4 9h3.5L12 5v14l-4.5-4H4z").line(15.5, 9.5, 20.5, 14.5).line(20.5, 9.5, 15.5, 14.5);
        break;
    case IconName::next:
        d.fill("M5.5 5.5v13L15 12z").fillRect(16.2, 5.5, 2.4, 13, 1);
        break;
    case IconName::pause:
        d.fillRect(6, 4.5, 4.2, 15, 1.4).fillRect(13.8, 4.5, 4.2, 15, 1.4);
        break;
    case IconName::pauseLine:
        d.rect(6.5, 5, 3.5, 14, 1.2).rect(14, 5, 3.5, 14, 1.2);
        break;
    case IconName::pencil:
        d.path("M15.5 4.5l4 4L8.5 19.5 4 20l.5-4.5z").line(13.5, 6.5, 17.5, 10.5);
        break;
    case IconName::play:
        d.fill("M7 4.6v14.8a1 1 0 0 0 1.5.86l12-7.4a1 1 0 0 0 0-1.72l-12-7.4A1 1 0 0 0 7 4.6z");
        break;
    case IconName::plus:
        d.stroke = 2.4;
        d.line(12, 5, 12, 19).line(5, 12, 19, 12);
        break;
    case IconName::previous:
        d.fill("M18.5 5.5v13L9 12z").fillRect(5.4, 5.5, 2.4, 13, 1);
        break;
    case IconName::refresh:
        d.path("M20 12a8 8 0 1 1-2.35-5.65").path("M20 4v5h-5");
        break;
    case IconName::restart:
        d.path("M4 12a8 8 0 1 0 2.35-5.65").path("M4 4v5h5").fill("M10 9v6l5-3z");
        break;
    case IconName::resume:
        d.circle(12, 12, 9).fill("M10 8.2v7.6l6-3.8z");
        break;
    case IconName::search:
        d.circle(10.5, 10.5, 6.5).line(15.3, 15.3, 20, 20);
        break;
    case IconName::seekBack:
        // The arc leaves the middle of the icon empty, which is where the overlay text goes.
        d.path("M4.5 12a7.5 7.5 0 1 0 2.2-5.3").path("M4.5 3.5v4h4");
        break;
    case IconName::seekForward:
        // seekBack reflected about x = 12, so 4.5 becomes 24 - 4.5 = 19.5. Icons::mirrors names
        // neither of the two, so they keep their direction in right-to-left layouts.
        d.path("M19.5 12a7.5 7.5 0 1 1-2.2-5.3").path("M19.5 3.5v4h-4");
        break;
    case IconName::settings:
        // The three literals join into one path. The space that opens the third matters: without
        // it "-1" and ".7" would merge into the single number -1.7 and spoil the coordinates after
        // it.
        d.circle(12, 12, 3)
            .path("M12 2.8l1.6 2.3 2.7-.7.7 2.7 2.6 1-.8 2.6 1.7 2.2-2.2 1.7.4 2.8-2.8.3-1 2.6"
                  "-2.6-.9L12 21.2l-1.7-2.2-2.6.9-1-2.6-2.8-.3.4-2.8-2.2-1.7 1.7-2.2-.8-2.6 2.6-1"
                  " .7-2.7 2.7.7z");
        break;
    case IconName::sort:
        d.line(7, 4.5, 7, 19.5).path("M3.5 8L7 4.5 10.5 8").line(17, 4.5, 17, 19.5)
            .path("M13.5 16l3.5 3.5 3.5-3.5");
        break;
    case IconName::speed:
        d.path("M4.2 17a8.5 8.5 0 1 1 15.6 0").line(12, 14, 16, 9).circle(12, 14, 1.4, true);
        break;
    case IconName::star:
        d.stroke = 1.8;
        d.path(kStar);
        break;
    case IconName::starFilled:
        d.stroke = 1.8;
        // Filling and then stroking the same path makes the solid star as large as the outlined
        // one, because the stroke adds 0.9 units beyond the path.
        d.fill(kStar).path(kStar);
        break;
    case IconName::subtitles:
        d.rect(3, 5, 18, 14, 2.5).line(6.5, 12.5, 10, 12.5).line(12.5, 12.5, 17.5, 12.5)
            .line(6.5, 15.5, 13.5, 15.5).line(15.5, 15.5, 17.5, 15.5);
        break;
    case IconName::trash:
        d.line(4, 6.5, 20, 6.5).path("M9 6.5V4.5h6v2").path("M6 6.5l1 13a1.5 1.5 0 0 0 1.5 1.4h7a1.5 1.5 0 0 0 1.5-1.4l1-13")
            .line(10, 10.5, 10, 17).line(14, 10.5, 14, 17);
        break;
    case IconName::tv:
        d.rect(3, 6, 18, 12.5, 2.5).line(8, 21, 16, 21).path("M8.5 2.5L12 6l3.5-3.5");
        break;
    case IconName::volume:
        d.fill("M4 9h3.5L12 5v14l-4.5-4H4z").path("M15.5 9a4 4 0 0 1 0 6").path("M18 6.5a7.5 7.5 0 0 1 0 11");
        break;
    case IconName::volumeLow:
        d.fill("M4 9h3.5L12 5v14l-4.5-4H4z").path("M15.5 9a4 4 0 0 1 0 6");
        break;
    case IconName::warning:
        d.path("M10.3 4.2L2.8 17.5a2 2 0 0 0 1.7 3h15a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z")
            .line(12, 9.5, 12, 13.5).circle(12, 17, 1.15, true);
        break;
    }
    return d;
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;

std::map<std::tuple<int, std::string, int>, SurfacePtr>& cache() {
    static std::map<std::tuple<int, std::string, int>, SurfacePtr> pictures;
    return pictures;
}

}  // namespace

// The table is indexed by the enum value, so its order must follow IconName. Its length comes from
// kIconCount, which counts up to warning: a name left out would shift those after it and leave an
// empty entry at the end.
std::string_view name(IconName icon) {
    static constexpr std::string_view names[kIconCount] = {
        "alert", "aspect", "audio", "calendar", "check", "chevronLeft", "chevronRight", "clock",
        "close", "cloud", "download", "exitFullscreen", "external", "eye", "eyeOff", "film",
        "fullscreen", "grid", "history", "home", "info", "list", "live", "lock", "menu", "more",
        "moveTop", "mute", "next", "pause", "pauseLine", "pencil", "play", "plus", "previous",
        "refresh", "restart", "resume", "search", "seekBack", "seekForward", "settings", "sort",
        "speed", "star", "starFilled", "subtitles", "trash", "tv", "volume", "volumeLow",
        "warning"};
    return names[static_cast<int>(icon)];
}

std::string Icons::svg(IconName icon, std::string_view overlay) {
    const Drawing d = draw(icon);
    char head[400];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                  "viewBox=\"0 0 24 24\"><g fill=\"none\" stroke=\"#fff\" stroke-width=\"%g\" "
                  "stroke-linecap=\"round\" stroke-linejoin=\"round\">",
                  d.stroke);
    std::string out = head;
    for (const auto& part : d.parts) out += part;
    out += "</g>";
    if (!overlay.empty()) {
        // Only digits and a few signs are ever shown; anything else is dropped so the text can
        // never change the document.
        std::string safe;
        // "+10s" keeps "+10"; quotes, angle brackets and ampersands fall away, so the text is
        // inserted without escaping.
        for (char ch : overlay)
            if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'x')
                safe += ch;
        // The text stands outside the group, so it does not pick up the stroke. With the middle
        // anchor, x = 12 centres it at any length, while y is the baseline.
        out += "<text x=\"12\" y=\"14.6\" font-size=\"6.5\" font-weight=\"800\" "
               "font-family=\"Manrope, sans-serif\" text-anchor=\"middle\" fill=\"#fff\">" +
               safe + "</text>";
    }
    out += "</svg>";
    return out;
}

cairo_surface_t* Icons::picture(IconName icon, int sizePx, std::string_view overlay) {
    sizePx = std::max(1, sizePx);
    // The key holds its own copy of the overlay, since the view may not outlive this call. It is
    // taken before filtering, so "10" and "10s" are two entries with the same picture.
    auto key = std::make_tuple(static_cast<int>(icon), std::string(overlay), sizePx);
    auto& pictures = cache();
    if (auto found = pictures.find(key); found != pictures.end()) return found->second.get();

    // A new image surface starts fully transparent, and that is what remains if the document
    // cannot be loaded.
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sizePx, sizePx));
    const std::string document = svg(icon, overlay);
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(document.data()), document.size(), &error);
    if (handle != nullptr) {
        cairo_t* cr = cairo_create(surface.get());
        // The 24 unit view box is scaled to this rectangle: at 48 pixels each grid unit covers 2
        // pixels.
        const RsvgRectangle viewport{0, 0, static_cast<double>(sizePx), static_cast<double>(sizePx)};
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_destroy(cr);
        g_object_unref(handle);
    }
    if (error != nullptr) g_error_free(error);
    // Read before the move below, which leaves the local pointer empty. A blank result is stored
    // too, so a failure is not tried again for the same key.
    cairo_surface_t* raw = surface.get();
    pictures.emplace(std::move(key), std::move(surface));
    return raw;
}

bool Icons::mirrors(IconName icon) {
    return icon == IconName::chevronLeft || icon == IconName::chevronRight;
}

void Icons::paint(cairo_t* cr, IconName icon, double x, double y, double size, std::uint32_t argb,
                  bool rightToLeft, std::string_view overlay) {
    // Render at device resolution so the icon stays sharp on scaled displays.
    double sx = 1, sy = 1;
    // Transforms the distance (1, 1), so sx becomes device pixels per user unit. The absolute
    // value below covers a context that is already flipped.
    cairo_user_to_device_distance(cr, &sx, &sy);
    const int pixels = static_cast<int>(std::lround(size * std::abs(sx)));
    cairo_surface_t* picture = Icons::picture(icon, pixels, overlay);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    if (rightToLeft && mirrors(icon)) {
        // Moves the origin to the right edge and runs x backwards, so the picture keeps its
        // square: with size 24 its left edge lands on x + 24 and its right edge on x.
        cairo_translate(cr, size, 0);
        cairo_scale(cr, -1, 1);
    }
    // Brings the picture back to user units after rounding. A size of 20 at 1.25 device pixels per
    // unit renders 25 pixels, and 20 / 25 = 0.8 makes them span 20 units again.
    const double scale = size / pixels;
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
    // Only the picture's alpha is used, as a stencil for the source colour, so one picture serves
    // every tint. The colour's own alpha multiplies in: 0x80FF0000 gives red at 128 / 255, about
    // half opaque.
    cairo_mask_surface(cr, picture, 0, 0);
    cairo_restore(cr);
}

std::size_t Icons::cachedCount() { return cache().size(); }

}  // namespace zuno
