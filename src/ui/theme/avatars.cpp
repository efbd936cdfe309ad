/*
 * Draws avatars by assembling SVG text from a face and a background colour, rendering it with
 * librsvg into a 100 by 100 cairo surface, and painting that surface scaled into a rounded square.
 * paint asks picture for the surface; picture looks it up by key in a cache shared by the whole
 * process and calls svg only on a miss. Face and colour numbers outside their range are clamped to
 * the nearest valid one.
 */
#include "ui/theme/avatars.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <librsvg/rsvg.h>

#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

namespace {

// A face is a head shape, a pair of eyes and a mouth, plus an optional detail (hair, ears,
// glasses...). Each of the sixteen picks its own combination so no two look alike.
struct Face {
    // Each field holds SVG elements in the 100 by 100 coordinates of the viewBox that svg()
    // writes. Their class names must match a rule in the style block there.
    const char* head;
    const char* eyes;
    const char* mouth;
    // Drawn before the head, so whatever overlaps the head ends up behind it. An empty string
    // simply leaves an empty group.
    const char* detail;
};

// The .h2 and .f2 rules in svg() spell this colour out themselves, so a change here has to be
// repeated there.
constexpr const char* kInk = "#0B0D13";

// The position in this table is the face number, so reordering entries changes the picture behind
// an existing number. A table shorter than kFaces would still compile, but leave null pointers
// that svg() would append to a string.
constexpr Face kFaceDrawings[Avatars::kFaces] = {
    {"<circle cx='50' cy='54' r='30'/>", "<circle cx='40' cy='50' r='4'/><circle cx='60' cy='50' r='4'/>",
     "<path d='M40 64q10 9 20 0' class='s'/>", ""},
    {"<rect x='22' y='26' width='56' height='56' rx='18'/>",
     "<rect x='34' y='46' width='10' height='5' rx='2.5'/><rect x='56' y='46' width='10' height='5' rx='2.5'/>",
     "<path d='M42 66h16' class='s'/>", "<path d='M30 26l8-10 6 10M56 26l6-10 8 10' class='h'/>"},
    {"<ellipse cx='50' cy='56' rx='28' ry='30'/>",
     "<circle cx='39' cy='52' r='6' class='w'/><circle cx='61' cy='52' r='6' class='w'/><circle cx='40' cy='53' r='3'/><circle cx='62' cy='53' r='3'/>",
     "<ellipse cx='50' cy='70' rx='5' ry='4'/>", "<path d='M26 40q24-26 48 0' class='h2'/>"},
    {"<circle cx='50' cy='56' r='28'/>", "<path d='M34 50q6-6 12 0M54 50q6-6 12 0' class='s'/>",
     "<path d='M38 63q12 12 24 0z'/>", "<circle cx='27' cy='34' r='9'/><circle cx='73' cy='34' r='9'/>"},
    {"<path d='M50 22l30 20v24a30 30 0 0 1-60 0V42z'/>",
     "<circle cx='40' cy='54' r='4'/><circle cx='60' cy='54' r='4'/>",
     "<path d='M44 68q6 4 12 0' class='s'/>", ""},
    {"<circle cx='50' cy='54' r='30'/>",
     "<circle cx='39' cy='50' r='8' class='g'/><circle cx='61' cy='50' r='8' class='g'/><path d='M47 50h6' class='s'/><circle cx='39' cy='50' r='3'/><circle cx='61' cy='50' r='3'/>",
     "<path d='M42 67q8 6 16 0' class='s'/>", ""},
    {"<rect x='24' y='28' width='52' height='54' rx='26'/>",
     "<path d='M35 52l8-4M65 52l-8-4' class='s'/>", "<circle cx='50' cy='68' r='5'/>",
     "<path d='M50 28v-10' class='s2'/><circle cx='50' cy='15' r='4' class='f2'/>"},
    {"<circle cx='50' cy='56' r='28'/>",
     "<circle cx='40' cy='52' r='4.5'/><path d='M55 52h10' class='s'/>",
     "<path d='M40 66q10 8 20-2' class='s'/>", "<path d='M24 48q4-26 26-26t26 26q-12-10-26-10t-26 10z' class='f2'/>"},
    {"<ellipse cx='50' cy='58' rx='30' ry='26'/>",
     "<circle cx='38' cy='54' r='3.5'/><circle cx='62' cy='54' r='3.5'/>",
     "<path d='M46 64l4 4 4-4' class='s'/>", "<path d='M26 44l-4-18 16 10M74 44l4-18-16 10' class='f1'/>"},
    {"<circle cx='50' cy='54' r='30'/>", "<path d='M34 52h12M54 52h12' class='s'/>",
     "<path d='M42 66q8-6 16 0' class='s'/>", "<path d='M30 34h40' class='s2'/>"},
    {"<rect x='22' y='24' width='56' height='58' rx='12'/>",
     "<rect x='32' y='44' width='14' height='12' rx='3' class='w'/><rect x='54' y='44' width='14' height='12' rx='3' class='w'/><rect x='37' y='47' width='6' height='6'/><rect x='59' y='47' width='6' height='6'/>",
     "<path d='M38 68h24' class='s'/>", "<path d='M50 24v-8' class='s2'/>"},
    {"<circle cx='50' cy='56' r='28'/>",
     "<circle cx='40' cy='52' r='4'/><circle cx='60' cy='52' r='4'/><circle cx='33' cy='62' r='4' class='b'/><circle cx='67' cy='62' r='4' class='b'/>",
     "<path d='M44 64q6 6 12 0' class='s'/>", "<path d='M28 40q22-30 44 0' class='h2'/>"},
    {"<path d='M24 56a26 26 0 0 1 52 0v20H24z'/>",
     "<circle cx='40' cy='54' r='4'/><circle cx='60' cy='54' r='4'/>",
     "<path d='M42 68h16' class='s'/>", "<path d='M22 48q28-10 56 0' class='s2'/>"},
    {"<circle cx='50' cy='54' r='30'/>",
     "<path d='M34 48q6 6 12 0M54 48q6 6 12 0' class='s'/>", "<ellipse cx='50' cy='68' rx='8' ry='5'/>",
     "<circle cx='50' cy='18' r='6' class='f2'/>"},
    {"<rect x='24' y='30' width='52' height='50' rx='22'/>",
     "<circle cx='40' cy='54' r='5' class='w'/><circle cx='60' cy='54' r='5' class='w'/><circle cx='41' cy='55' r='2.5'/><circle cx='61' cy='55' r='2.5'/>",
     "<path d='M40 68q10-4 20 0' class='s'/>", "<path d='M30 30l-6-14 14 8M70 30l6-14-14 8' class='f1'/>"},
    {"<circle cx='50' cy='56' r='28'/>", "<circle cx='40' cy='52' r='4'/><circle cx='60' cy='52' r='4'/>",
     "<path d='M40 64q10 10 20 0' class='s'/>", "<path d='M26 52q0-30 24-30t24 30q-4-14-24-16-20 2-24 16z' class='f2'/>"},
};

// Lets unique_ptr release a surface by dropping the cache's reference; a cairo context that still
// uses it as a source holds its own.
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// The map is built on first use and nothing here erases from it, so surfaces stay alive until
// static destruction. Clamped keys limit it to kFaces times kColors entries.
std::map<std::string, std::unique_ptr<cairo_surface_t, SurfaceFree>>& cache() {
    static std::map<std::string, std::unique_ptr<cairo_surface_t, SurfaceFree>> pictures;
    return pictures;
}

}  // namespace

// Clamps exactly as svg() does, so numbers that draw the same picture share one entry: face -3
// with colour 0 gives "0|0", the same as face 0. The two ranges must stay in step.
std::string Avatars::key(int face, int color) {
    return std::to_string(std::clamp(face, 0, kFaces - 1)) + "|" +
           std::to_string(std::clamp(color, 0, kColors - 1));
}

std::string Avatars::svg(int face, int color) {
    const Face& f = kFaceDrawings[std::clamp(face, 0, kFaces - 1)];
    const std::uint32_t bg = palette::avatarColors[std::clamp(color, 0, kColors - 1)];
    char background[16];
    // The mask drops the alpha byte, so 0xFF3366CC becomes #3366CC and the background is opaque.
    // Six digits, the hash and the terminator take 8 of the 16 bytes.
    std::snprintf(background, sizeof background, "#%06X", bg & 0xFFFFFF);
    // Later groups cover earlier ones: background, detail, head, then eyes and mouth. A group's
    // fill is only inherited, so a class rule on an element inside it wins.
    std::string out =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
        "<style>.s{fill:none;stroke:" + std::string(kInk) + ";stroke-width:4;stroke-linecap:round;"
        "stroke-linejoin:round}.s2{fill:none;stroke:#F4F5F8;stroke-width:5;stroke-linecap:round}"
        ".h{fill:#F4F5F8;stroke:#F4F5F8;stroke-width:3;stroke-linejoin:round}"
        ".h2{fill:none;stroke:#0B0D13;stroke-opacity:.35;stroke-width:6;stroke-linecap:round}"
        ".w{fill:#F4F5F8}.g{fill:none;stroke:" + std::string(kInk) + ";stroke-width:3}"
        ".b{fill:#FF5C7A;fill-opacity:.55}.f1{fill:#F4F5F8}.f2{fill:#0B0D13;fill-opacity:.55}</style>"
        "<rect width='100' height='100' fill='" + background + "'/>"
        "<g fill='#F4F5F8'>" + f.detail + "</g>"
        "<g fill='#F4F5F8' fill-opacity='.95'>" + f.head + "</g>"
        "<g fill='" + kInk + "'>" + f.eyes + f.mouth + "</g></svg>";
    return out;
}

// The cache owns the returned surface; callers borrow it and must not destroy it.
cairo_surface_t* Avatars::picture(int face, int color) {
    const std::string k = key(face, color);
    auto& pictures = cache();
    if (auto found = pictures.find(k); found != pictures.end()) return found->second.get();
    // A new image surface starts fully transparent. If the SVG can't be parsed, that blank surface
    // is still cached and returned, so the same pair isn't tried again.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    const std::string document = svg(face, color);
    GError* error = nullptr;
    if (RsvgHandle* handle = rsvg_handle_new_from_data(
            reinterpret_cast<const guint8*>(document.data()), document.size(), &error)) {
        cairo_t* cr = cairo_create(surface);
        // Matches the surface size, so one SVG unit maps to one pixel.
        const RsvgRectangle viewport{0, 0, 100, 100};
        rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_destroy(cr);
        g_object_unref(handle);
    }
    if (error != nullptr) g_error_free(error);
    // The lookup above missed, so this insertion takes place and the map takes ownership. With a
    // key already present, the temporary pointer would destroy the surface about to be returned.
    pictures.emplace(k, std::unique_ptr<cairo_surface_t, SurfaceFree>(surface));
    return surface;
}

void Avatars::paint(cairo_t* cr, int face, int color, double x, double y, double size,
                    double radius) {
    // Paired with the restore at the end, so the clip, transform and source set here don't reach
    // the caller's later drawing.
    cairo_save(cr);
    // The clip is set before the transform, so position, size and radius are all in the caller's
    // units.
    roundedRect(cr, x, y, size, size, radius);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // With size 40 the factor is 0.4, which shrinks the 100 pixel picture to 40 units. Size must
    // not be zero, as cairo puts a context into an error state on a zero scale.
    cairo_scale(cr, size / 100.0, size / 100.0);
    cairo_set_source_surface(cr, picture(face, color), 0, 0);
    // The filter belongs to the current source pattern, so it has to be set after the source;
    // setting a new source would start again with the default filter.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace zuno
