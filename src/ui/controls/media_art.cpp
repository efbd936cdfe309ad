#include "ui/controls/media_art.h"

#include <algorithm>

#include <gdkmm/general.h>

#include "ui/controls/artwork_cache.h"
#include "ui/controls/film_art.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

MediaArt::MediaArt(double radius) : radius_(radius) {}

void MediaArt::setFit(Fit fit, Alignment alignment) {
    fit_ = fit;
    alignment_ = alignment;
    queue_draw();
}

MediaArt::Placement MediaArt::place(double width, double height, double pictureWidth, double pictureHeight, Fit fit,
                                    Alignment alignment) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return {0, 0, 1};
    const double sx = width / pictureWidth, sy = height / pictureHeight;
    const double scale = fit == Fit::cover ? std::max(sx, sy) : std::min(sx, sy);
    const double x = (width - pictureWidth * scale) / 2;
    const double y = alignment == Alignment::top ? 0 : (height - pictureHeight * scale) / 2;
    return {x, y, scale};
}

void MediaArt::setSource(const std::string& address, long long seed) {
    seed_ = seed;
    if (address == address_ && (picture_ || address.empty())) {
        queue_draw();
        return;
    }
    address_ = address;
    ++generation_;
    loads_.cancelAll();
    picture_ = ArtworkCache::instance().cached(address);
    if (!picture_ && ArtworkCache::loadable(address)) {
        loads_.spawn(fetch(address, generation_), "artwork load");
    }
    queue_draw();
}

Task<void> MediaArt::fetch(std::string address, unsigned generation) {
    auto picture = co_await ArtworkCache::instance().load(address);
    if (generation != generation_) co_return;
    picture_ = picture;
    queue_draw();
}

bool MediaArt::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // A fitted logo stands on whatever is behind it; the placeholder is for a missing picture.
    if (!picture_) FilmArt::paint(cr->cobj(), seed_, w, h, radius_);
    if (picture_) {
        const Placement at = place(w, h, picture_->get_width(), picture_->get_height(), fit_, alignment_);
        cr->save();
        roundedRect(cr->cobj(), 0, 0, w, h, radius_);
        cr->clip();
        cr->translate(at.x, at.y);
        cr->scale(at.scale, at.scale);
        Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
        cr->paint();
        cr->restore();
    }
    return true;
}

}  // namespace zuno
