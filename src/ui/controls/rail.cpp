#include "ui/controls/rail.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/adjustment.h>
#include <gtkmm/window.h>

#include "ui/theme/theme.h"

namespace zuno {

namespace {

// Before the first layout the view is taken to be the window's width, or this.
constexpr double kViewGuess = 1920;

Gtk::Widget* tileIn(Gtk::Widget& place) {
    const auto children = static_cast<Gtk::Box&>(place).get_children();
    return children.empty() ? nullptr : children.front();
}

}  // namespace

Rail::Rail(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_hexpand(true);
    title_.get_style_context()->add_class(theme::kTitleLarge);
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    heading_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(heading_, Gtk::PACK_SHRINK);
    setTitle(title);

    scroller_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    scroller_.set_overlay_scrolling(true);
    scroller_.set_propagate_natural_height(true);
    // GTK scrolls a focused child into view through the focus adjustment of its container.
    places_.set_focus_hadjustment(scroller_.get_hadjustment());
    scroller_.add(places_);
    pack_start(scroller_, Gtk::PACK_SHRINK);
    show_all_children();
    // Tiles are made after a scroll or a layout, never inside one.
    scroller_.get_hadjustment()->signal_value_changed().connect([this] { fillSoon(); });
    places_.signal_size_allocate().connect([this](Gtk::Allocation&) { fillSoon(); });
}

void Rail::setTitle(const std::string& title) {
    titleText_ = title;
    title_.set_text(title);
    title_.get_accessible()->set_name(title);
}

void Rail::setEndButton(Gtk::Widget& button) {
    heading_.pack_end(button, Gtk::PACK_SHRINK);
    button.show();
}

void Rail::setInset(int inset) {
    heading_.set_margin_start(inset);
    heading_.set_margin_end(inset);
    places_.set_margin_start(inset);
    places_.set_margin_end(inset);
}

void Rail::update(const std::vector<std::string>& keys, int tileWidth, Make make, Bind bind) {
    if (tileWidth != tileWidth_) placeWidth_ = tileWidth;
    tileWidth_ = tileWidth;
    make_ = std::move(make);
    bind_ = std::move(bind);
    places_.update(
        keys,
        [this](std::size_t) {
            auto place = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            place->set_size_request(placeWidth_, -1);
            return place;
        },
        [this](Gtk::Widget& place, std::size_t index) {
            place.set_size_request(placeWidth_, -1);
            if (Gtk::Widget* tile = tileIn(place)) {
                if (bind_) bind_(*tile, index);
            } else if (index >= nearFirst_ && index <= nearLast_) {
                // A new title where the view was: its tile is there at once.
                fill(place, index);
            }
        });
    fillNearView();
}

void Rail::fill(Gtk::Widget& place, std::size_t index) {
    if (tileIn(place) != nullptr || !make_) return;
    Gtk::Widget* tile = Gtk::manage(make_(index).release());
    static_cast<Gtk::Box&>(place).pack_start(*tile, Gtk::PACK_SHRINK);
    tile->show();
    if (bind_) bind_(*tile, index);
    // Places are as wide as a tile turns out to be (with its focus ring), so the row keeps its
    // length as tiles come.
    int minimum = 0, natural = 0;
    tile->get_preferred_width(minimum, natural);
    if (std::max(natural, tileWidth_) != placeWidth_) {
        placeWidth_ = std::max(natural, tileWidth_);
        for (std::size_t i = 0; i < places_.size(); ++i) places_.widgetAt(i)->set_size_request(placeWidth_, -1);
    }
    // The toolkit scrolls the focus into view by where the focused tile is on screen: a tile
    // made after the row's layout is given its place's room at once, so that the arrow keys can
    // reach it before the next layout without the row jumping back to its start.
    const Gtk::Allocation room = place.get_allocation();
    if (room.get_width() > 1) {
        tile->get_preferred_height_for_width(placeWidth_, minimum, natural);
        tile->size_allocate(Gtk::Allocation(room.get_x(), room.get_y(), placeWidth_, std::max(room.get_height(), minimum)));
    }
}

void Rail::fillSoon() {
    if (!filling_.pending()) filling_ = Timer::once(0, [this] { fillNearView(); });
}

void Rail::fillNearView() {
    const std::size_t count = places_.size();
    if (count == 0) return;
    auto adjustment = scroller_.get_hadjustment();
    const double page = adjustment->get_page_size();
    std::size_t first = count;
    std::size_t last = 0;
    if (get_mapped() && page > 1 && places_.get_allocated_width() > 1) {
        // Half a view on either side of what is in view, in the row's own coordinates (which
        // are the same in a mirrored row: only its places sit the other way round).
        const double from = adjustment->get_value() - page / 2;
        const double to = adjustment->get_value() + page * 1.5;
        for (std::size_t i = 0; i < count; ++i) {
            Gtk::Widget& place = *places_.widgetAt(i);
            const Gtk::Allocation at = place.get_allocation();
            if (at.get_width() <= 1 || at.get_x() + at.get_width() < from || at.get_x() > to) continue;
            fill(place, i);
            first = std::min(first, i);
            last = std::max(last, i);
        }
    } else {
        double view = get_allocated_width() > 1 ? get_allocated_width() : kViewGuess;
        if (get_allocated_width() <= 1) {
            // In a window not laid out yet: the width it is about to have.
            if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
                int width = 0, height = 0;
                window->get_size(width, height);
                if (width > 1) view = width;
            }
        }
        const double pitch = std::max(placeWidth_ + kTileGap, 1);
        const auto reach = static_cast<std::size_t>(std::ceil(view * 1.5 / pitch)) + 1;
        const std::size_t start = std::min(startIndex_, count - 1);
        first = start > reach ? start - reach : 0;
        last = std::min(count - 1, start + reach);
        for (std::size_t i = first; i <= last; ++i) fill(*places_.widgetAt(i), i);
    }
    if (first <= last) {
        nearFirst_ = first;
        nearLast_ = last;
    }
}

Gtk::Widget* Rail::tileAt(std::size_t index) {
    Gtk::Widget* place = places_.widgetAt(index);
    if (place == nullptr) return nullptr;
    fill(*place, index);
    return tileIn(*place);
}

Gtk::Widget* Rail::tileFor(const std::string& key) {
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (places_.keyAt(i) == key) return tileAt(i);
    }
    return nullptr;
}

Gtk::Widget* Rail::madeTileAt(std::size_t index) const {
    Gtk::Widget* place = places_.widgetAt(index);
    return place != nullptr ? tileIn(*place) : nullptr;
}

std::size_t Rail::tilesMade() const {
    std::size_t made = 0;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (madeTileAt(i) != nullptr) ++made;
    }
    return made;
}

}  // namespace zuno
