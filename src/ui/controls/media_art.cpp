/*
 * Draws the picture or its placeholder and runs the load behind it. setSource takes a cached
 * picture or marks the address as wanted_; the next on_draw spawns fetch, which stores the result
 * and queues another draw. Each change of address raises generation_, and a fetch started under an
 * older number drops its result.
 */
#include "ui/controls/media_art.h"

#include <algorithm>

#include <gdkmm/general.h>

#include "ui/artwork/artwork_service.h"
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
    // Avoids a division by zero for a picture without size.
    if (pictureWidth <= 0 || pictureHeight <= 0) return {0, 0, 1};
    const double sx = width / pictureWidth, sy = height / pictureHeight;
    // For a 200 by 100 box and a 100 by 100 picture the ratios are 2 and 1. Cover takes 2, so y is
    // -50 when centred and 0 at the top; contain takes 1, so x is 50.
    const double scale = fit == Fit::cover ? std::max(sx, sy) : std::min(sx, sy);
    const double x = (width - pictureWidth * scale) / 2;
    const double y = alignment == Alignment::top ? 0 : (height - pictureHeight * scale) / 2;
    return {x, y, scale};
}

void MediaArt::setArtwork(ArtworkService* artwork) {
    if (artwork == artwork_) return;
    artwork_ = artwork;
    // Moved aside so that setSource does not take the address for the current one, and looks it up
    // in the new service.
    const std::string address = std::move(address_);
    address_.clear();
    picture_.reset();
    setSource(address, seed_);
}

void MediaArt::setSource(const std::string& address, long long seed) {
    seed_ = seed;
    // A picture or a running load is kept for the same address. With neither, the code goes on, so
    // setting a failed address again gives it another try.
    if (address == address_ && (picture_ || loading_ || address.empty())) {
        queue_draw();
        return;
    }
    address_ = address;
    ++generation_;
    loads_.cancelAll();
    loading_ = false;
    picture_ = artwork_ != nullptr ? artwork_->cached(address) : Glib::RefPtr<Gdk::Pixbuf>();
    wanted_ = !picture_ && artwork_ != nullptr && ArtworkService::loadable(address);
    queue_draw();
}

Task<void> MediaArt::fetch(std::string address, unsigned generation) {
    auto picture = co_await artwork_->load(address);
    if (generation != generation_) co_return;
    loading_ = false;
    // Tried once: a failed address is not asked again every frame.
    wanted_ = false;
    picture_ = picture;
    queue_draw();
}

void MediaArt::on_unmap() {
    if (loading_) {
        loads_.cancelAll();
        // wanted_ stays true, so the next draw starts the load again.
        loading_ = false;
    }
    Gtk::DrawingArea::on_unmap();
}

bool MediaArt::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Drawn means in view: the toolkit draws only what the visible area reaches.
    if (wanted_ && !loading_) {
        // Set before the spawn, so that it cannot overwrite the false left by a fetch that ends at
        // once.
        loading_ = true;
        loads_.spawn(fetch(address_, generation_), "artwork load");
    }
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
        // The filter belongs to the source pattern, so it is set once the picture has become the
        // source.
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
        cr->paint();
        cr->restore();
    }
    return true;
}

}  // namespace zuno
