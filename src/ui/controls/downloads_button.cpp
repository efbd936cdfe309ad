/*
 * Builds all parts of the button once in the constructor and afterwards only shows, hides or
 * updates them. Both icons and the ring lie on top of each other in one overlay, and setState()
 * picks which are visible from the pending count. The last values given are remembered, so
 * frequent calls with the same state cost almost nothing.
 */
#include "ui/controls/downloads_button.h"

#include <string>

#include "ui/strings/strings.h"

namespace zuno {
namespace {

constexpr int kIconArea = 22;

}  // namespace

DownloadsButton::DownloadsButton(std::function<void()> action)
    : ring_(kIconArea), icon_(IconName::download, 20), smallIcon_(IconName::download, 14) {
    auto style = get_style_context();
    style->add_class("zuno-button");
    style->add_class("secondary");
    setRadius(12);
    set_size_request(-1, 44);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    // An empty box is the overlay's main child and fixes its size, so the row doesn't shift when
    // the icons and the ring swap.
    iconRoom_.set_size_request(kIconArea, kIconArea);
    iconArea_.add(iconRoom_);
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&ring_, &icon_, &smallIcon_}) {
        part->set_halign(Gtk::ALIGN_CENTER);
        part->set_valign(Gtk::ALIGN_CENTER);
        // Keeps a show_all() by any owner from revealing both icons and the ring together; their
        // visibility belongs to setState().
        part->set_no_show_all(true);
        iconArea_.add_overlay(*part);
    }
    iconArea_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(iconArea_, Gtk::PACK_SHRINK);
    label_.set_text(currentStrings().downloads);
    label_.set_no_show_all(true);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    pill_.get_style_context()->add_class("zuno-count-pill");
    pill_.set_valign(Gtk::ALIGN_CENTER);
    pill_.set_no_show_all(true);
    row_.pack_start(pill_, Gtk::PACK_SHRINK);
    row_.set_halign(Gtk::ALIGN_CENTER);
    add(row_);
    row_.show_all();
    set_tooltip_text(currentStrings().downloads);
    setPrimaryAction(std::move(action));
    // pending_ starts at -1, so a count of 0 differs from it and this first call gets past the
    // early return and sets every part's visibility. A width of 1280 shows the label until the
    // owner passes the real one.
    setState(0, std::nullopt, 1280);
}

void DownloadsButton::setState(int pendingCount, std::optional<double> activeFraction, double windowWidth) {
    const bool labelShown = windowWidth >= labelMinWidth;
    if (pendingCount == pending_ && activeFraction == fraction_ && labelShown == labelShown_) return;
    const bool countChanged = pendingCount != pending_;
    pending_ = pendingCount;
    fraction_ = activeFraction;
    labelShown_ = labelShown;
    label_.set_visible(labelShown);
    const bool busy = pendingCount > 0;
    // Updated even when the count is unchanged, because the fraction moves while the same
    // downloads stay pending.
    ring_.setValue(activeFraction);
    // Going from 0 to 2 swaps the large icon for the small one with ring and pill; going from 2 to
    // 1 only changes the texts.
    if (countChanged) {
        icon_.set_visible(!busy);
        smallIcon_.set_visible(busy);
        ring_.set_visible(busy);
        pill_.set_visible(busy);
        pill_.set_text(std::to_string(pendingCount));
        const std::string& label = currentStrings().downloads;
        setAccessibleLabel(busy ? label + " · " + std::to_string(pendingCount) : label);
    }
}

}  // namespace zuno
