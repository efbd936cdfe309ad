/*
 * Fills a rounded rectangle with a two-colour gradient picked by a seed and lays a faint film icon
 * over it. The static paint does all the drawing and needs only a cairo context, so on_draw just
 * hands it the stored seed and radius with the current allocation.
 */
#include "ui/controls/film_art.h"

#include <algorithm>
#include <cstdint>

#include "ui/theme/icons.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

FilmArt::FilmArt(long long seed, double radius) : seed_(seed), radius_(radius) {}

void FilmArt::setSeed(long long seed) {
    seed_ = seed;
    queue_draw();
}

void FilmArt::paint(cairo_t* cr, long long seed, double w, double h, double radius) {
    const auto& pair = palette::filmArtPair(seed);
    // Ending at 60% of the width and the full height slants the blend.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w * 0.6, h);
    auto stop = [gradient](double offset, std::uint32_t argb) {
        cairo_pattern_add_color_stop_rgb(gradient, offset, ((argb >> 16) & 0xFF) / 255.0,
                                         ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
    };
    stop(0, pair.from);
    stop(1, pair.to);
    roundedRect(cr, 0, 0, w, h, radius);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    // A faint film mark in the middle so an empty tile still reads as artwork.
    const double icon = std::min(w, h) * 0.22;
    // The mark appears once the shorter side reaches about 55 pixels: 50 gives 11 and no icon, 100
    // gives 22.
    if (icon >= 12) {
        Icons::paint(cr, IconName::film, (w - icon) / 2, (h - icon) / 2, icon,
                     palette::withOpacity(palette::white, 0.16), false);
    }
}

bool FilmArt::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paint(cr->cobj(), seed_, get_allocated_width(), get_allocated_height(), radius_);
    return true;
}

}  // namespace zuno
