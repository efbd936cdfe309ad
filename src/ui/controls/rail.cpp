#include "ui/controls/rail.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include <gtkmm/adjustment.h>
#include <gtkmm/window.h>

#include "ui/theme/theme.h"

namespace zuno {

namespace {

// Before the first layout, outside a window, the view is taken to be this wide.
constexpr double kViewGuess = 1920;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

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
    row_.set_focus_hadjustment(scroller_.get_hadjustment());
    row_.pack_start(before_, Gtk::PACK_SHRINK);
    row_.pack_end(after_, Gtk::PACK_SHRINK);
    for (Gtk::Box* spacer : {&before_, &after_}) spacer->set_no_show_all(true);
    scroller_.add(row_);
    pack_start(scroller_, Gtk::PACK_SHRINK);
    show_all_children();
    // Tiles are made after a scroll or a layout, never inside one.
    scroller_.get_hadjustment()->signal_value_changed().connect([this] { fillSoon(); });
    row_.signal_size_allocate().connect([this](Gtk::Allocation&) { fillSoon(); });
}

Rail::~Rail() {
    for (auto& tile : tiles_) row_.remove(*tile.widget);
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
    inset_ = inset;
    heading_.set_margin_start(inset);
    heading_.set_margin_end(inset);
    row_.set_margin_start(inset);
    row_.set_margin_end(inset);
}

void Rail::update(const std::vector<std::string>& keys, int tileWidth, Make make, Bind bind) {
    if (tileWidth != tileWidth_) placeWidth_ = std::max(tileWidth, 1);
    tileWidth_ = tileWidth;
    make_ = std::move(make);
    bind_ = std::move(bind);
    const std::size_t focused = focusedIndex();
    const std::string focusedKey = focused < first_ + tiles_.size() ? tiles_[focused - first_].key : std::string();
    keys_ = keys;
    std::size_t keep = kNone;
    if (!focusedKey.empty()) {
        const auto found = std::find(keys_.begin(), keys_.end(), focusedKey);
        if (found != keys_.end()) keep = static_cast<std::size_t>(found - keys_.begin());
    }
    show(nearView(keep), true);
}

void Rail::show(Span span, bool rebind) {
    Gtk::Widget* focused = nullptr;
    std::size_t focusedAt = 0;
    if (const std::size_t index = focusedIndex(); index < first_ + tiles_.size()) {
        focused = tiles_[index - first_].widget.get();
        focusedAt = index;
    }
    std::multimap<std::string, std::unique_ptr<Gtk::Widget>> old;
    for (auto& tile : tiles_) old.emplace(std::move(tile.key), std::move(tile.widget));
    tiles_.clear();
    std::vector<std::size_t> made;
    if (span.first <= span.last && !keys_.empty()) {
        span.last = std::min(span.last, keys_.size() - 1);
        for (std::size_t i = span.first; i <= span.last; ++i) {
            std::unique_ptr<Gtk::Widget> widget;
            if (auto found = old.find(keys_[i]); found != old.end()) {
                widget = std::move(found->second);
                old.erase(found);
                if (rebind && bind_) bind_(*widget, i);
            } else if (make_) {
                widget = make_(i);
                row_.pack_start(*widget, Gtk::PACK_SHRINK);
                widget->show();
                if (bind_) bind_(*widget, i);
                made.push_back(i);
            } else {
                break;
            }
            row_.reorder_child(*widget, static_cast<int>(1 + i - span.first));
            tiles_.push_back(Tile{keys_[i], std::move(widget)});
        }
    }
    first_ = span.first;
    bool focusLost = false;
    for (auto& [key, widget] : old) {
        if (widget.get() == focused) focusLost = true;
        row_.remove(*widget);
    }
    old.clear();
    // Places are as wide as a tile turns out to be (with its focus ring), so the row keeps its
    // length as tiles come and go.
    if (!tiles_.empty()) {
        int minimum = 0, natural = 0;
        tiles_.front().widget->get_preferred_width(minimum, natural);
        placeWidth_ = std::max({natural, tileWidth_, 1});
    }
    placeSpacers();
    for (const std::size_t index : made) allocateNew(*tiles_[index - first_].widget, index);
    // The title that takes the place of the focused one that went takes the focus.
    if (focusLost && !tiles_.empty()) {
        const std::size_t index = std::clamp(focusedAt, first_, first_ + tiles_.size() - 1);
        tiles_[index - first_].widget->child_focus(Gtk::DIR_TAB_FORWARD);
    }
}

void Rail::placeSpacers() {
    const auto fit = [this](Gtk::Box& spacer, std::size_t places) {
        // A hidden spacer takes no gap either.
        spacer.set_visible(places > 0);
        if (places > 0) spacer.set_size_request(static_cast<int>(places * pitch()) - kTileGap, 1);
    };
    fit(before_, tiles_.empty() ? keys_.size() : first_);
    fit(after_, tiles_.empty() ? 0 : keys_.size() - first_ - tiles_.size());
}

bool Rail::laidOut() const {
    return get_mapped() && scroller_.get_hadjustment()->get_page_size() > 1 && row_.get_allocated_width() > 1;
}

double Rail::viewWidth() const {
    if (laidOut()) return scroller_.get_hadjustment()->get_page_size();
    if (get_allocated_width() > 1) return get_allocated_width();
    if (auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel())) {
        // In a window not laid out yet: the width it is about to have.
        int width = 0, height = 0;
        window->get_size(width, height);
        if (width > 1) return width;
    }
    return kViewGuess;
}

Rail::Span Rail::around(std::size_t index) const {
    const auto reach = static_cast<std::size_t>(std::ceil(viewWidth() * 1.5 / pitch())) + 1;
    const std::size_t count = keys_.size();
    const std::size_t at = std::min(index, count - 1);
    return {at > reach ? at - reach : 0, std::min(count - 1, at + reach)};
}

Rail::Span Rail::nearView(std::size_t keep) const {
    const std::size_t count = keys_.size();
    if (count == 0) return {1, 0};
    Span span = around(startIndex_);
    if (laidOut()) {
        // Half a view on either side of what is in view, measured from the row's start edge.
        auto adjustment = scroller_.get_hadjustment();
        const double page = adjustment->get_page_size();
        double from = adjustment->get_value() - page / 2;
        double to = adjustment->get_value() + page * 1.5;
        if (get_direction() == Gtk::TEXT_DIR_RTL) {
            const double upper = adjustment->get_upper();
            std::tie(from, to) = std::pair(upper - to, upper - from);
        }
        const auto place = [&](double at) {
            return static_cast<std::size_t>(std::clamp(std::floor((at - inset_) / pitch()), 0.0, double(count - 1)));
        };
        span = {place(from), place(to)};
    }
    if (keep < count) span = {std::min(span.first, keep), std::max(span.last, keep)};
    return span;
}

void Rail::fillSoon() {
    if (!filling_.pending()) filling_ = Timer::once(0, [this] { fillNearView(); });
}

void Rail::fillNearView() {
    if (keys_.empty()) return;
    // The focused tile stays, however far the view has gone.
    const Span span = nearView(focusedIndex());
    if (!tiles_.empty() && span.first == first_ && span.last + 1 == first_ + tiles_.size()) return;
    show(span, false);
}

void Rail::allocateNew(Gtk::Widget& tile, std::size_t index) {
    // The toolkit scrolls the focus into view by where the focused tile is on screen: a tile
    // made after the row's layout is given its room at once, so that the arrow keys can reach
    // it before the next layout without the row jumping back to its start.
    if (!laidOut()) return;
    const Gtk::Allocation row = row_.get_allocation();
    const int offset = static_cast<int>(index * pitch());
    const int x = get_direction() == Gtk::TEXT_DIR_RTL ? row.get_x() + row.get_width() - offset - placeWidth_
                                                       : row.get_x() + offset;
    int minimum = 0, natural = 0;
    tile.get_preferred_width(minimum, natural);
    tile.get_preferred_height_for_width(placeWidth_, minimum, natural);
    tile.size_allocate(Gtk::Allocation(x, row.get_y(), placeWidth_, std::max(row.get_height(), minimum)));
}

void Rail::scrollToIndex(std::size_t index) {
    if (!laidOut() || index >= keys_.size()) return;
    auto adjustment = scroller_.get_hadjustment();
    const double page = adjustment->get_page_size();
    const Gtk::Allocation row = row_.get_allocation();
    const double offset = index * pitch();
    const double value = get_direction() == Gtk::TEXT_DIR_RTL ? row.get_x() + row.get_width() - offset + inset_ - page
                                                              : offset;
    adjustment->set_value(std::clamp(value, adjustment->get_lower(), adjustment->get_upper() - page));
}

std::size_t Rail::focusedIndex() const {
    const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    if (window == nullptr) return kNone;
    const Gtk::Widget* focus = window->get_focus();
    while (focus != nullptr && focus->get_parent() != &row_) focus = focus->get_parent();
    if (focus == nullptr) return kNone;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i].widget.get() == focus) return first_ + i;
    }
    return kNone;
}

Gtk::Widget* Rail::madeTileAt(std::size_t index) const {
    return index >= first_ && index < first_ + tiles_.size() ? tiles_[index - first_].widget.get() : nullptr;
}

Gtk::Widget* Rail::tileAt(std::size_t index) {
    if (index >= keys_.size()) return nullptr;
    if (Gtk::Widget* tile = madeTileAt(index)) return tile;
    // With the tiles around it, as the view will be once the focus moving in scrolls there
    // (and the focused tile, wherever it is).
    Span span = around(index);
    if (const std::size_t focused = focusedIndex(); focused < keys_.size()) {
        span = {std::min(span.first, focused), std::max(span.last, focused)};
    }
    show(span, false);
    return madeTileAt(index);
}

Gtk::Widget* Rail::tileFor(const std::string& key) {
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    return found == keys_.end() ? nullptr : tileAt(static_cast<std::size_t>(found - keys_.begin()));
}

}  // namespace zuno
