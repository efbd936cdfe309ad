/*
 * Builds a catalog tile from stacked widgets and paints the marks over and around it. Binding
 * stores the item, updates the text lines, passes the artwork on and asks for a redraw. The
 * decoration handler reads the stored item when it paints the badge and progress bar, and the
 * tile's own draw adds the selection and focus rings. Whether the text box exists, fixed at
 * construction, decides if lines are made and how far down the rings reach.
 */
#include "ui/controls/art_tile.h"

#include <algorithm>

#include "ui/theme/icons.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {
// Padding between a tile's edge and its artwork, where the focus ring is drawn.
constexpr double kRingInset = 5;

void scaleText(Gtk::Label& label, double scale) {
    Pango::AttrList attributes;
    auto size = Pango::Attribute::create_attr_scale(scale);
    attributes.insert(size);
    label.set_attributes(attributes);
}

// The four lines under the artwork, in their order: style, colour class, most lines.
struct LineStyle {
    const type::TextStyle& style;
    const char* colour;
    int maxLines;
};
// The index here is the line number given to setLine and the slot in lineLabels_, so the orders
// must match. A null colour adds no colour class.
const LineStyle kLines[] = {{type::caption, "zuno-secondary-text", 1},
                            {type::label, nullptr, 2},
                            {type::caption, "zuno-secondary-text", 1},
                            {type::caption, "zuno-accent-text", 1}};

}  // namespace

ArtTile::ArtTile(Shape shape, int width, bool lines, double captionScale)
    : shape_(shape), width_(width), captionScale_(captionScale) {
    get_style_context()->add_class("zuno-selectable");
    setHighlightAllowed(false);
    overlay_.add(art_);
    overlay_.add_overlay(decorations_);
    // The decorations cover the artwork, so pointer events must pass through them to what lies
    // below.
    overlay_.set_overlay_pass_through(decorations_, true);
    content_.pack_start(overlay_, Gtk::PACK_SHRINK);
    if (lines) {
        lines_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        lines_->set_margin_start(2);
        lines_->set_margin_end(2);
        content_.pack_start(*lines_, Gtk::PACK_SHRINK);
    }
    add(content_);
    content_.show_all();
    setWidth(width);
    highlightChanged().connect([this] { queue_draw(); });
    decorations_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cairo_t* c = cr->cobj();
        const double w = decorations_.get_allocated_width();
        const double h = decorations_.get_allocated_height();
        if (item_.favorite) {
            // 28-pixel dark square with a filled star, 8 pixels in from the top end corner.
            const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
            // At a width of 150 the square starts at 114 and ends at 142, leaving 8 pixels.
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
            // At w = 240 the track is 220 wide; a fraction of 0.25 fills 55, starting at 10, or at
            // 175 when reading right to left.
            const double filled = barW * fraction;
            roundedRect(c, rtl ? inset + barW - filled : inset, h - 4 - inset, filled, 4, 2);
            setSourceArgb(c, item_.finished ? palette::success : palette::accent);
            cairo_fill(c);
        }
        return true;
    });
}

int ArtTile::tileHeight() const {
    switch (shape_) {
        case Shape::poster: return width_ * 3 / 2;
        case Shape::landscape: return width_ * 9 / 16;
        case Shape::portrait: return width_ * 5 / 4;
    }
    return width_;
}

// The scale is stored even when no label exists, because setLine applies it to labels made later.
void ArtTile::setCaptionScale(double scale) {
    captionScale_ = scale;
    if (!lines_) return;
    for (auto& label : lineLabels_) {
        if (label) scaleText(*label, scale);
    }
}

void ArtTile::setWidth(int width) {
    width_ = width;
    art_.set_size_request(width_, tileHeight());
}

// A line's label is made the first time it has something to show: most tiles never show a
// caption or a state, and a rail or grid makes many tiles at once.
void ArtTile::setLine(std::size_t line, const std::string& text, bool always) {
    auto& label = lineLabels_[line];
    if (!label) {
        // Only a missing label may return early; an existing one must go on to be cleared and
        // hidden when the tile is reused.
        if (text.empty() && !always) return;
        const LineStyle& style = kLines[line];
        label = std::make_unique<Gtk::Label>();
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_lines(style.maxLines);
        label->set_line_wrap(style.maxLines > 1);
        // Keeps a long text's natural width from widening the tile.
        label->set_max_width_chars(1);
        label->get_style_context()->add_class(theme::styleClass(style.style));
        if (style.colour != nullptr) label->get_style_context()->add_class(style.colour);
        // A show_all on a parent must not reveal a line hidden for being empty.
        label->set_no_show_all(true);
        scaleText(*label, captionScale_);
        // In line order among the lines made so far.
        int position = 0;
        // If title and state exist when the subtitle is made, the count is 1, which places it
        // between them.
        for (std::size_t before = 0; before < line; ++before) position += lineLabels_[before] ? 1 : 0;
        lines_->pack_start(*label, Gtk::PACK_SHRINK);
        lines_->reorder_child(*label, position);
    }
    label->set_text(text);
    label->set_visible(always || !text.empty());
}

void ArtTile::bind(const Item& item) {
    // The flag lets a first bind through even when its item equals the default one already stored.
    if (bound_ && item == item_) return;
    bound_ = true;
    ++binds_;
    item_ = item;
    setAccessibleLabel(item.title);
    if (lines_) {
        setLine(0, item.caption);
        setLine(1, item.title, true);
        setLine(2, item.subtitle);
        setLine(3, item.state);
    }
    art_.setSource(item.artwork, item.seed);
    decorations_.queue_draw();
}

bool ArtTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Surface::on_draw(cr);
    cairo_t* c = cr->cobj();
    // With the overlay 5 pixels down and 225 high, the ring area below is 235 high.
    const double w = get_allocated_width();
    // The rings go round the artwork, not the lines under it.
    const double h = lines_ ? overlay_.get_allocation().get_y() - get_allocation().get_y() +
                                  overlay_.get_allocated_height() + kRingInset
                            : get_allocated_height();
    const double radius = this->radius();
    if (selected()) {
        // A stroke is centred on its path, so the extra 1.5 keeps this ring at 5 to 8 pixels from
        // the edge, clear of the focus ring at 0 to 3.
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
