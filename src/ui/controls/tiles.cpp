/*
 * Draws artwork in layers: a seeded gradient, the picture scaled to cover it, the badge and
 * progress bar, and last the selection and focus rings. ArtTile::bind hands an item to MediaArt,
 * which shows the gradient at once and puts a cached or later loaded picture over it. A tile can
 * be bound again while a load is running, so a change of address raises a generation number, and a
 * result that carries an older number is dropped.
 */
#include "ui/controls/tiles.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>

#include "ui/controls/artwork_cache.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {
// Padding between a tile's edge and its artwork, where the focus ring is drawn.
constexpr double kRingInset = 5;
}  // namespace

FilmArt::FilmArt(long long seed, double radius) : seed_(seed), radius_(radius) {}

void FilmArt::setSeed(long long seed) {
    seed_ = seed;
    queue_draw();
}

// Static so that MediaArt can paint the same placeholder under its picture. The gradient line ends
// at 60% of the width on the bottom edge, which gives the slant.
void FilmArt::paint(cairo_t* cr, long long seed, double w, double h, double radius) {
    const auto& pair = palette::filmArtPair(seed);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w * 0.6, h);
    // Takes the colour bytes out of 0xAARRGGBB and ignores alpha: 0x00FF8000 gives 1.0, 0.502 and
    // 0.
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
    // With the factor 0.22, the mark is left out when the shorter side is under about 55 pixels.
    if (icon >= 12) {
        Icons::paint(cr, IconName::film, (w - icon) / 2, (h - icon) / 2, icon,
                     palette::withOpacity(palette::white, 0.16), false);
    }
}

bool FilmArt::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paint(cr->cobj(), seed_, get_allocated_width(), get_allocated_height(), radius_);
    return true;
}

MediaArt::MediaArt(double radius) : radius_(radius) {}

void MediaArt::setSource(const std::string& address, long long seed) {
    seed_ = seed;
    // For the same address with its picture present, or an empty address again, at most the seed
    // differs, so a repaint is enough. The same address without a picture goes on and is tried
    // again.
    if (address == address_ && (picture_ || address.empty())) {
        queue_draw();
        return;
    }
    address_ = address;
    ++generation_;
    loads_.cancelAll();
    // A null result also clears the previous item's picture, so a reused tile falls back to the
    // placeholder.
    picture_ = ArtworkCache::instance().cached(address);
    if (!picture_ && ArtworkCache::loadable(address)) {
        loads_.spawn(fetch(address, generation_), "artwork load");
    }
    queue_draw();
}

// The address is taken by value because the coroutine may outlive the caller's string. After the
// wait, the generation shows whether the tile still wants this picture.
Task<void> MediaArt::fetch(std::string address, unsigned generation) {
    auto picture = co_await ArtworkCache::instance().load(address);
    if (generation != generation_) co_return;
    picture_ = picture;
    queue_draw();
}

bool MediaArt::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    FilmArt::paint(cr->cobj(), seed_, w, h, radius_);
    if (picture_) {
        // Cover: fill the box, crop the overflow, keep the aspect.
        const double scale = std::max(w / picture_->get_width(), h / picture_->get_height());
        cr->save();
        roundedRect(cr->cobj(), 0, 0, w, h, radius_);
        cr->clip();
        // Moves before scaling, so the offsets are in box pixels. A 200 × 200 picture in a 160 ×
        // 90 box is scaled by 0.8 to 160 × 160 and moved up by 35, cropping top and bottom
        // equally.
        cr->translate((w - picture_->get_width() * scale) / 2, (h - picture_->get_height() * scale) / 2);
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
        cr->paint();
        cr->restore();
    }
    return true;
}

ArtTile::ArtTile(Shape shape, int width) : shape_(shape), width_(width) {
    get_style_context()->add_class("zuno-selectable");
    // on_draw paints the tile's own white ring, so the surface's highlight is turned off.
    setHighlightAllowed(false);
    overlay_.add(art_);
    overlay_.add_overlay(decorations_);
    // Clicks on the badge or bar go through to what lies below.
    overlay_.set_overlay_pass_through(decorations_, true);
    add(overlay_);
    overlay_.show_all();
    setWidth(width);
    highlightChanged().connect([this] { queue_draw(); });
    decorations_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cairo_t* c = cr->cobj();
        const double w = decorations_.get_allocated_width();
        const double h = decorations_.get_allocated_height();
        if (item_.favorite) {
            // 28-pixel dark square with a filled star, 8 pixels in from the top end corner.
            const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
            const double x = rtl ? 8 : w - 8 - 28;
            roundedRect(c, x, 8, 28, 28, 8);
            setSourceArgb(c, palette::withOpacity(palette::ink, 0.72));
            cairo_fill(c);
            Icons::paint(c, IconName::starFilled, x + 6, 14, 16, palette::warning, false);
        }
        if (item_.progress) {
            const double fraction = std::clamp(*item_.progress, 0.0, 1.0);
            const double inset = 10;
            const double barW = w - 2 * inset;
            roundedRect(c, inset, h - 4 - inset, barW, 4, 2);
            setSourceArgb(c, palette::withOpacity(palette::white, 0.24));
            cairo_fill(c);
            const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
            const double filled = barW * fraction;
            // The fill grows from the reading start. With w = 160 and a fraction of 0.25, the bar
            // is 140 wide and 35 of it is filled, from x = 10, or from x = 115 in right-to-left.
            roundedRect(c, rtl ? inset + barW - filled : inset, h - 4 - inset, filled, 4, 2);
            setSourceArgb(c, item_.finished ? palette::success : palette::accent);
            cairo_fill(c);
        }
        return true;
    });
}

// Height of the artwork without the padding around it: a poster 180 wide is 270 high, a landscape
// tile 320 wide is 180 high.
int ArtTile::tileHeight() const {
    return shape_ == Shape::poster ? width_ * 3 / 2 : width_ * 9 / 16;
}

void ArtTile::setWidth(int width) {
    width_ = width;
    art_.set_size_request(width_, tileHeight());
}

void ArtTile::bind(const Item& item) {
    item_ = item;
    setAccessibleLabel(item.title);
    art_.setSource(item.artwork, item.seed);
    decorations_.queue_draw();
}

bool ArtTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The base class draws the children first, so the rings land on top of the artwork.
    Surface::on_draw(cr);
    cairo_t* c = cr->cobj();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double radius = this->radius();
    if (selected()) {
        // A stroke is centred on its path, so 1.5 pixels of extra inset keep the 3-pixel line
        // inside the artwork's edge.
        roundedRect(c, kRingInset + 1.5, kRingInset + 1.5, w - 2 * kRingInset - 3,
                    h - 2 * kRingInset - 3, radius);
        setSourceArgb(c, palette::accent);
        cairo_set_line_width(c, 3);
        cairo_stroke(c);
    }
    const double ring = focusHighlighted() ? 1.0 : (hovered() ? 0.8 : 0.0);
    if (ring > 0) {
        // The ring sits in the 5-pixel padding around the artwork.
        roundedRect(c, 1.5, 1.5, w - 3, h - 3, radius + kRingInset);
        setSourceArgb(c, palette::withOpacity(palette::white, ring));
        cairo_set_line_width(c, 3);
        cairo_stroke(c);
    }
    return true;
}

}  // namespace zuno
