/*
 * Shows a download display as a button and paints its progress by hand over the normal surface.
 * setDisplay() stores the new state, picks one of two icons and calls restyle() for the colours;
 * on_draw() then adds the fill or the ring from the same stored fraction. A change of the focus
 * highlight also runs restyle(), so colours and progress painting switch together.
 */
#include "ui/controls/download_action_button.h"

#include <cmath>

#include "ui/controls/label_style.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {
namespace {

constexpr int wideHeight = 50;
constexpr int compactSize = 50;
constexpr int episodeSize = 44;

// A ring needs room, so the icon inside it is smaller: 18 instead of 22 in the compact form, 14
// instead of 18 in the episode form. The wide form has no ring and keeps 22.
int iconSizeFor(DownloadActionButton::Form form, bool ring) {
    switch (form) {
    case DownloadActionButton::Form::wide: return 22;
    case DownloadActionButton::Form::compact: return ring ? 18 : 22;
    // The button's own insets leave 18 of its 44.
    case DownloadActionButton::Form::episode: return ring ? 14 : 18;
    }
    return 22;
}

}  // namespace

DownloadActionButton::DownloadActionButton(Form form, std::function<void()> action, std::string title)
    : form_(form), title_(std::move(title)), icon_(IconName::download, iconSizeFor(form, false)),
      ringIcon_(IconName::download, iconSizeFor(form, true)) {
    auto style = get_style_context();
    if (form == Form::wide) {
        style->add_class("zuno-button");
        style->add_class("secondary");
        style->add_class("large");
    } else {
        style->add_class("zuno-round");
    }
    if (form == Form::wide) {
        set_size_request(-1, wideHeight);
        set_halign(Gtk::ALIGN_START);
    } else {
        const int side = form == Form::compact ? compactSize : episodeSize;
        set_size_request(side, side);
        // Half the side makes the surface a circle: 25 for the compact form, 22 for the episode
        // form.
        setRadius(side / 2.0);
        set_halign(Gtk::ALIGN_CENTER);
    }
    set_valign(Gtk::ALIGN_CENTER);
    row_.set_halign(Gtk::ALIGN_CENTER);
    row_.pack_start(icon_, Gtk::PACK_SHRINK);
    row_.pack_start(ringIcon_, Gtk::PACK_SHRINK);
    if (form == Form::wide) {
        label_.set_ellipsize(Pango::ELLIPSIZE_END);
        label_.set_single_line_mode(true);
        row_.pack_start(label_, Gtk::PACK_SHRINK);
    }
    add(row_);
    row_.show_all();
    // show_all() has just shown both icons; they carry the same picture at two sizes, and only one
    // may be visible.
    ringIcon_.hide();
    setPrimaryAction(std::move(action));
    highlightChanged().connect([this] { restyle(); });
    // Without a download the queue is not read, so empty temporaries are enough for this first
    // display.
    setDisplay(downloadDisplay(std::nullopt, {{}, {}}));
}

void DownloadActionButton::setDisplay(const DownloadDisplay& display, bool pending) {
    // The shown_ flag lets the first call through even if it equals the default members.
    if (shown_ && display == display_ && pending == pending_) return;
    shown_ = true;
    display_ = display;
    pending_ = pending;
    icon_.setIcon(display.icon);
    ringIcon_.setIcon(display.icon);
    icon_.set_visible(!ringShown());
    ringIcon_.set_visible(ringShown());
    const std::string name = form_ == Form::episode && !title_.empty() ? display.label + " · " + title_ : display.label;
    setAccessibleLabel(name);
    if (form_ != Form::wide) set_tooltip_text(name);
    restyle();
    queue_draw();
}

// An unknown fraction means no ring. The compact form shows one for every known fraction, the
// episode form only while pending.
bool DownloadActionButton::ringShown() const {
    if (!display_.fraction) return false;
    return form_ == Form::compact || (form_ == Form::episode && pending_);
}

void DownloadActionButton::restyle() {
    // On the light focus surface the content takes the surface's dark text colour.
    const bool light = focusHighlighted();
    const std::uint32_t color = downloadToneColor(display_.tone);
    const auto iconColor = light ? std::nullopt : std::optional<std::uint32_t>(color);
    icon_.setColor(iconColor);
    ringIcon_.setColor(iconColor);
    if (form_ == Form::wide) {
        if (light) {
            label_.set_text(display_.label);
        } else {
            setColoredText(label_, display_.label, color);
        }
    }
    queue_draw();
}

// The surface paints first, so the progress lies on top of it; the fill is translucent to keep the
// label readable.
bool DownloadActionButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Surface::on_draw(cr);
    if (focusHighlighted() || !display_.fraction) return true;
    cairo_t* c = cr->cobj();
    const double w = get_allocated_width(), h = get_allocated_height();
    if (form_ == Form::wide) {
        // At width 200 and fraction 0.25 the fill is 50 wide, starting at x 0, or at x 150 in
        // right-to-left.
        const double filled = w * *display_.fraction;
        if (filled <= 0) return true;
        const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
        // The clip keeps the fill inside the rounded corners; save and restore confine it to this
        // step.
        cairo_save(c);
        roundedRect(c, 0, 0, w, h, radius());
        cairo_clip(c);
        setSourceArgb(c, palette::withOpacity(palette::accent, 0.22));
        cairo_rectangle(c, rtl ? w - filled : 0, 0, filled, h);
        cairo_fill(c);
        cairo_restore(c);
        return true;
    }
    if (!ringShown()) return true;
    // In a 50-pixel button the radius is 20, so the 2.5-pixel stroke stays clear of the edge.
    const double r = std::min(w, h) / 2 - 5;
    cairo_set_line_width(c, 2.5);
    setSourceArgb(c, palette::line);
    cairo_arc(c, w / 2, h / 2, r, 0, 2 * M_PI);
    cairo_stroke(c);
    // The arc starts at twelve o'clock and runs clockwise: 0.25 ends at three o'clock. At zero it
    // is skipped, as round caps could still leave a dot.
    if (*display_.fraction > 0) {
        setSourceArgb(c, palette::accent);
        cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
        cairo_arc(c, w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + *display_.fraction * 2 * M_PI);
        cairo_stroke(c);
    }
    return true;
}

}  // namespace zuno
