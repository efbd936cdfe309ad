/*
 * Puts the content in a centred column inside a vertical scroller. Each allocation works out the
 * column's width and vertical margins, and a timer applies them afterwards if they changed; the
 * resulting resize allocates again and normally finds nothing left to do. A primary-button drag
 * moves the same vertical adjustment as the scroll bar.
 */
#include "ui/controls/page_scroll.h"

#include <algorithm>

#include <gtkmm/adjustment.h>
#include <gtkmm/scrollbar.h>

#include "ui/theme/layout_metrics.h"

namespace zuno {

PageScroll::PageScroll(Gtk::Widget& content, int maxWidth) : maxWidth_(maxWidth) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_overlay_scrolling(false);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_hexpand(true);
    column_.pack_start(content, Gtk::PACK_SHRINK);
    add(column_);
    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    // In the bubble phase, widgets inside the page see the press before the drag does.
    drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    drag_->signal_drag_begin().connect([this](double, double) {
        dragStart_ = get_vadjustment()->get_value();
    });
    drag_->signal_drag_update().connect([this](double, double dy) {
        // Offsets count from the drag's start: from 100, dragging up 30 pixels gives 100 - (-30) =
        // 130. The adjustment limits the value to its range.
        get_vadjustment()->set_value(dragStart_ - dy);
    });
}

void PageScroll::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::ScrolledWindow::on_size_allocate(allocation);
    const int gutter = static_cast<int>(M::gutter(allocation.get_width()));
    // A height of 800 gives 19, 400 gives 12 and 2000 gives 32.
    const int vertical = std::clamp(static_cast<int>(allocation.get_height() * 0.024), 12, 32);
    // The gutters are measured in the part beside the scroll bar, so that the column lines up
    // with the bar above the page.
    const Gtk::Widget* bar = get_vscrollbar();
    const int beside = allocation.get_width() - (bar != nullptr && bar->get_visible() ? bar->get_allocated_width() : 0);
    const int width = std::min(maxWidth_, beside - 2 * gutter);
    int currentWidth = 0, currentHeight = 0;
    column_.get_size_request(currentWidth, currentHeight);
    if (column_.get_margin_top() == vertical && currentWidth == width) return;
    // A new layout from inside an allocation would re-enter it: apply it on the next turn.
    relayout_ = Timer::once(0, [this, vertical, width] {
        column_.set_margin_top(vertical);
        column_.set_margin_bottom(vertical);
        column_.set_size_request(std::max(0, width), -1);
        column_.cap = std::max(0, width);
        column_.queue_resize();
    });
}

void PageScroll::Column::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    // A centred column receives its natural width, so capping that bounds the page: with a cap of
    // 720, a natural 1500 becomes 720. A minimum of 800 still wins, as natural may not fall below
    // it.
    if (cap > 0) natural = std::max(minimum, std::min(natural, cap));
}

}  // namespace zuno
