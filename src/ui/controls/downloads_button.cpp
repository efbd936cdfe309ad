#include "ui/controls/downloads_button.h"

#include <cmath>

#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {
namespace {

constexpr int ringSide = 28;

}  // namespace

DownloadsButton::DownloadsButton(std::function<void()> action)
    : icon_(IconName::download, 22), smallIcon_(IconName::download, 14) {
    auto style = get_style_context();
    style->add_class("zuno-button");
    style->add_class("secondary");
    style->add_class("zuno-downloads-button");
    set_size_request(-1, 44);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    ring_.set_size_request(ringSide, ringSide);
    ring_.signal_draw().connect(sigc::mem_fun(*this, &DownloadsButton::drawRing), false);
    badge_.add(ring_);
    badge_.add_overlay(icon_);
    badge_.add_overlay(smallIcon_);
    row_.pack_start(badge_, Gtk::PACK_SHRINK);
    label_.set_text(currentStrings().downloads);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    pill_.get_style_context()->add_class("zuno-count-pill");
    pill_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(pill_, Gtk::PACK_SHRINK);
    row_.set_halign(Gtk::ALIGN_CENTER);
    add(row_);
    row_.show_all();
    setPrimaryAction(std::move(action));
    highlightChanged().connect([this] { ring_.queue_draw(); });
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
    if (countChanged) {
        const bool busy = pendingCount > 0;
        icon_.set_visible(!busy);
        smallIcon_.set_visible(busy);
        pill_.set_visible(busy);
        pill_.set_text(std::to_string(pendingCount));
        const std::string& label = currentStrings().downloads;
        const std::string name = busy ? label + " · " + std::to_string(pendingCount) : label;
        setAccessibleLabel(name);
        set_tooltip_text(name);
    }
    ring_.queue_draw();
}

bool DownloadsButton::drawRing(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (pending_ <= 0) return false;
    cairo_t* c = cr->cobj();
    const double w = ring_.get_allocated_width(), h = ring_.get_allocated_height();
    const double r = std::min(w, h) / 2 - 1.5;
    cairo_set_line_width(c, 2.5);
    setSourceArgb(c, focusHighlighted() ? palette::withOpacity(palette::ink, 0.2) : palette::line);
    cairo_arc(c, w / 2, h / 2, r, 0, 2 * M_PI);
    cairo_stroke(c);
    const double value = fraction_.value_or(0);
    if (value > 0) {
        setSourceArgb(c, focusHighlighted() ? palette::ink : palette::accent);
        cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
        cairo_arc(c, w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + std::min(value, 1.0) * 2 * M_PI);
        cairo_stroke(c);
    }
    return false;
}

}  // namespace zuno
