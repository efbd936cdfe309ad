/*
 * Builds the widgets that inform the user: headings, small labels, messages, banners, progress
 * indicators and avatars. Messages and banners take icon and colour from the same two tone lookups
 * and join title and body into one accessible name. The drawn widgets keep a few numbers that
 * on_draw reads, and their setters store new ones and queue a redraw. The moving ones share
 * animate(), whose callback advances a phase; they start it on map and remove it on unmap, so it
 * does not run while they are off screen.
 */
#include "ui/controls/feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gdkmm/frameclock.h>
#include <gtkmm/cssprovider.h>

#include "ui/theme/avatars.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

void addStyle(Gtk::Widget& widget, const type::TextStyle& style) {
    widget.get_style_context()->add_class(theme::styleClass(style));
}

// Assistive technology reads changes of these widgets as they happen.
void markLiveRegion(Gtk::Widget& widget) {
    if (auto accessible = widget.get_accessible()) accessible->set_role(Atk::ROLE_NOTIFICATION);
}

// Repeated animation driven by the frame clock: advances `phase` by elapsed seconds.
guint animate(Gtk::Widget& widget, double& phase) {
    // The callback holds references to the widget and its phase, so the owner must remove it by
    // the returned id before either goes away. Returning true keeps it running until then.
    return widget.add_tick_callback([&widget, &phase, last = gint64(0)](
                                        const Glib::RefPtr<Gdk::FrameClock>& clock) mutable {
        const gint64 now = clock->get_frame_time();
        // Frame times are in microseconds, so a step of 16,667 adds about 0.0167. The first tick,
        // marked by last being 0, only records the time; otherwise the phase would leap by the
        // clock's whole reading.
        if (last != 0) phase += (now - last) / 1e6;
        last = now;
        widget.queue_draw();
        return true;
    });
}

}  // namespace

// The neutral tone falls out of the switch to the final return, as would a value outside the enum.
// Leaving out a default lets compilers warn when a new tone is not handled.
IconName toneIcon(Tone tone) {
    switch (tone) {
    case Tone::error: return IconName::alert;
    case Tone::warning: return IconName::warning;
    case Tone::neutral: break;
    }
    return IconName::info;
}

std::uint32_t toneColor(Tone tone) {
    switch (tone) {
    case Tone::error: return palette::danger;
    case Tone::warning: return palette::warning;
    case Tone::neutral: break;
    }
    return palette::secondaryText;
}

ScreenHeader::ScreenHeader(const std::string& title, const std::string& subtitle, double windowWidth)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    pack_start(title_, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) {
        subtitle_.set_text(subtitle);
        subtitle_.set_xalign(0);
        subtitle_.set_line_wrap(true);
        addStyle(subtitle_, type::bodyMedium);
        subtitle_.get_style_context()->add_class("zuno-secondary-text");
        pack_start(subtitle_, Gtk::PACK_SHRINK);
    }
    size_ = Gtk::CssProvider::create();
    // The provider is attached while still empty. It must exist before setWindowWidth is called,
    // because that method loads its rule into size_.
    title_.get_style_context()->add_provider(size_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    setWindowWidth(windowWidth);
}

// Picks the headline style for the width and rewrites the title's font rule. Loading replaces the
// provider's earlier contents, so repeated calls do not pile up rules. A style size of 32 at a
// text scale of 1.25 gives 40 pixels.
void ScreenHeader::setWindowWidth(double windowWidth) {
    const auto style = type::headline(windowWidth);
    char rule[256];
    std::snprintf(rule, sizeof rule, "* { font-family: %s; font-weight: %d; font-size: %.1fpx; }",
                  type::fontFamilyCss(style.family), style.weight, style.size * theme::textScale());
    size_->load_from_data(rule);
}

Eyebrow::Eyebrow(const std::string& text, std::uint32_t color, bool dot)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    if (dot) {
        dot_.set_size_request(8, 8);
        dot_.set_valign(Gtk::ALIGN_CENTER);
        // The colour is captured by value, so the handler needs nothing from the Eyebrow object.
        dot_.signal_draw().connect([color](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->arc(4, 4, 4, 0, 2 * M_PI);
            setSourceArgb(cr->cobj(), color);
            cr->fill();
            return true;
        });
        pack_start(dot_, Gtk::PACK_SHRINK);
    }
    label_.set_text(Glib::ustring(text).uppercase());
    addStyle(label_, type::eyebrow);
    color_ = Gtk::CssProvider::create();
    color_->load_from_data("* { color: " + theme::cssColor(color) + "; }");
    // The extra step in priority puts this colour above rules loaded at application priority.
    label_.get_style_context()->add_provider(color_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    pack_start(label_, Gtk::PACK_SHRINK);
}

Badge::Badge(const std::string& text) : Gtk::Label(text) {
    get_style_context()->add_class("zuno-badge");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
}

// The logo is four times as wide as it is high, so a height of 20 requests 80 by 20. Its text is
// only painted, so role and name are set by hand for assistive technology.
TmdbLogo::TmdbLogo(int height) : height_(height) {
    set_size_request(height * 4, height);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_IMAGE);
    get_accessible()->set_name("TMDB");
}

bool TmdbLogo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double h = height_;
    const double w = h * 4;
    // Centres the logo vertically if the widget was given more height than it asked for.
    cr->translate(0, (get_allocated_height() - h) / 2);
    cairo_t* c = cr->cobj();
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0x90 / 255.0, 0xCE / 255.0, 0xA1 / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0x01 / 255.0, 0xB4 / 255.0, 0xE4 / 255.0);
    roundedRect(c, 0, 0, w, h, h / 2);
    cairo_set_source(c, gradient);
    cairo_fill(c);
    // The context holds its own reference to the pattern, so this releases only the local one;
    // leaving it out would leak a gradient on every draw.
    cairo_pattern_destroy(gradient);
    auto layout = create_pango_layout("TMDB");
    Pango::FontDescription font("Manrope Heavy");
    // Pango takes absolute sizes in units of 1/PANGO_SCALE pixel. For a height of 20 the text is
    // 12.4 pixels, whatever the screen's font resolution.
    font.set_absolute_size(h * 0.62 * PANGO_SCALE);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setSourceArgb(c, palette::ink);
    cr->move_to((w - tw) / 2, (h - th) / 2);
    layout->show_in_cairo_context(cr);
    return true;
}

Wordmark::Wordmark() : Gtk::Label("ZUNO") {
    get_style_context()->add_class(theme::kWordmark);
    // The redundant role and the empty name keep the wordmark from being announced as content.
    get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
    get_accessible()->set_name("");
}

// Stacks a tile with the icon, the title, an optional body and a row of actions. Without a body
// nothing is packed for it, so no gap remains.
StateMessage::StateMessage(Tone tone, const std::string& title, const std::string& body)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), icon_(toneIcon(tone), 30, toneColor(tone)) {
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    tile_.get_style_context()->add_class(theme::kMessageTile);
    tile_.set_size_request(64, 64);
    tile_.set_halign(Gtk::ALIGN_CENTER);
    tile_.pack_start(icon_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(tile_, Gtk::PACK_SHRINK);
    title_.set_text(title);
    title_.set_justify(Gtk::JUSTIFY_CENTER);
    title_.set_line_wrap(true);
    title_.set_max_width_chars(40);
    title_.set_margin_top(18);
    addStyle(title_, type::titleLarge);
    pack_start(title_, Gtk::PACK_SHRINK);
    if (!body.empty()) {
        body_.set_text(body);
        body_.set_justify(Gtk::JUSTIFY_CENTER);
        body_.set_line_wrap(true);
        body_.set_max_width_chars(52);
        body_.set_margin_top(8);
        addStyle(body_, type::body);
        body_.get_style_context()->add_class("zuno-secondary-text");
        pack_start(body_, Gtk::PACK_SHRINK);
    }
    actions_.set_selection_mode(Gtk::SELECTION_NONE);
    actions_.set_column_spacing(12);
    actions_.set_row_spacing(12);
    actions_.set_halign(Gtk::ALIGN_CENTER);
    actions_.set_margin_top(20);
    // Keeps the empty action row, with its 20-pixel top margin, hidden when a parent calls
    // show_all; addAction reveals it.
    actions_.set_no_show_all(true);
    pack_start(actions_, Gtk::PACK_SHRINK);
    markLiveRegion(*this);
    // Title "Offline" and body "Try again" are exposed as "Offline. Try again".
    get_accessible()->set_name(body.empty() ? title : title + ". " + body);
}

// Because show_all passes over the action row, the wrapper, the button and the row itself are each
// shown explicitly. The wrapper gives up focus so that keyboard navigation lands on the button.
void StateMessage::addAction(Gtk::Widget& button) {
    actions_.add(button);
    if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(button.get_parent())) {
        child->set_can_focus(false);
        child->show();
    }
    button.show();
    actions_.show();
}

MBanner::MBanner(Tone tone, const std::string& title, const std::string& body)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14), icon_(toneIcon(tone), 24, toneColor(tone)) {
    get_style_context()->add_class("zuno-banner");
    icon_.set_valign(Gtk::ALIGN_START);
    pack_start(icon_, Gtk::PACK_SHRINK);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    addStyle(title_, type::label);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    if (!body.empty()) {
        body_.set_text(body);
        body_.set_xalign(0);
        body_.set_line_wrap(true);
        addStyle(body_, type::bodyMedium);
        body_.get_style_context()->add_class("zuno-secondary-text");
        texts_.pack_start(body_, Gtk::PACK_SHRINK);
    }
    texts_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    markLiveRegion(*this);
    get_accessible()->set_name(body.empty() ? title : title + ". " + body);
}

// Packs the button at the far end of the banner. It does not replace an earlier one: a second call
// places another button inward from the first.
void MBanner::setAction(Gtk::Widget& button) {
    button.set_valign(Gtk::ALIGN_CENTER);
    pack_end(button, Gtk::PACK_SHRINK);
}

Spinner::Spinner(int size) : size_(size) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_ANIMATION);
    get_accessible()->set_name("Loading");
}

Spinner::~Spinner() {
    // The tick callback refers to this object and its phase_, so it must not outlive them.
    if (tick_ != 0) remove_tick_callback(tick_);
}

void Spinner::on_map() {
    Gtk::DrawingArea::on_map();
    // The zero check prevents a second callback. phase_ is not reset, so the motion resumes where
    // it stopped.
    if (tick_ == 0) tick_ = animate(*this, phase_);
}

void Spinner::on_unmap() {
    if (tick_ != 0) remove_tick_callback(tick_);
    // Clearing the id lets the next map start a new callback and stops the destructor from
    // removing the same one twice.
    tick_ = 0;
    Gtk::DrawingArea::on_unmap();
}

bool Spinner::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The stroke grows with the size within limits: size 22 gives 3, size 44 gives 4 and size 88
    // gives 6.
    const double stroke = std::clamp(size_ / 11.0, 3.0, 6.0);
    // Half the stroke lies outside the path, so size 44 with stroke 4 uses radius 20 and its outer
    // edge stays at 22.
    const double r = (size_ - stroke) / 2;
    const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
    cairo_t* c = cr->cobj();
    cairo_set_line_width(c, stroke);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    setSourceArgb(c, palette::withOpacity(palette::accent, 0.18));
    cairo_arc(c, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(c);
    // The arc's start turns 1.1 times per second.
    const double start = phase_ * 2 * M_PI * 1.1;
    // The arc's length swings between 0.1 and 1.0 times pi, that is from 18 to 180 degrees, so it
    // never vanishes or closes the circle.
    const double sweep = M_PI * (0.55 + 0.45 * std::sin(phase_ * 2.4));
    setSourceArgb(c, palette::accent);
    cairo_arc(c, cx, cy, r, start, start + sweep);
    cairo_stroke(c);
    return true;
}

ProgressRing::ProgressRing(int size) {
    set_size_request(size, size);
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
}

void ProgressRing::setValue(double value) {
    value_ = std::clamp(value, 0.0, 1.0);
    queue_draw();
}

bool ProgressRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // Subtracting half of the 2.5-pixel stroke keeps the ring inside the shorter side.
    const double r = std::min(w, h) / 2 - 1.25;
    cairo_t* c = cr->cobj();
    cairo_set_line_width(c, 2.5);
    setSourceArgb(c, palette::line);
    cairo_arc(c, w / 2, h / 2, r, 0, 2 * M_PI);
    cairo_stroke(c);
    // Skipped at zero, where the round caps would still leave a dot.
    if (value_ > 0) {
        setSourceArgb(c, palette::accent);
        cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
        // Starts at the top and runs clockwise, as cairo's y axis points down. A value of 0.25
        // ends at angle 0, on the right.
        cairo_arc(c, w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + value_ * 2 * M_PI);
        cairo_stroke(c);
    }
    return true;
}

// An empty value means progress of unknown length, drawn as a moving segment. The width request of
// -1 leaves the width to the parent.
ProgressBarM::ProgressBarM(std::optional<double> value, int height, std::uint32_t color,
                           std::uint32_t track)
    : color_(color), track_(track) {
    set_size_request(-1, height);
    set_hexpand(true);
    get_accessible()->set_role(Atk::ROLE_PROGRESS_BAR);
    setValue(value);
}

void ProgressBarM::setValue(std::optional<double> value) {
    // Clamping keeps the fill within the track; an empty value passes through unchanged.
    if (value) value = std::clamp(*value, 0.0, 1.0);
    value_ = value;
    queue_draw();
}

void ProgressBarM::on_map() {
    Gtk::DrawingArea::on_map();
    // A bar that has a value when mapped gets no tick, as its fill does not depend on phase_.
    if (tick_ == 0 && !value_) tick_ = animate(*this, phase_);
}

void ProgressBarM::on_unmap() {
    if (tick_ != 0) remove_tick_callback(tick_);
    tick_ = 0;
    Gtk::DrawingArea::on_unmap();
}

bool ProgressBarM::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    cairo_t* c = cr->cobj();
    roundedRect(c, 0, 0, w, h, h / 2);
    setSourceArgb(c, track_);
    cairo_fill(c);
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    double from = 0, length = 0;
    if (value_) {
        length = w * *value_;
        // In right-to-left layouts the fill is anchored at the right edge and grows leftwards.
        from = rtl ? w - length : 0;
    } else {
        // One pass takes 1.4 seconds. On a track 100 wide the segment is 30 long and its left edge
        // travels from -30 to 100, so it enters and leaves completely; at phase 0.7 it stands at
        // 35.
        const double t = std::fmod(phase_ / 1.4, 1.0);
        length = w * 0.3;
        from = -length + t * (w + length);
        // Mirrors the position, so the segment enters from the right.
        if (rtl) from = w - from - length;
    }
    if (length > 0) {
        cairo_save(c);
        roundedRect(c, 0, 0, w, h, h / 2);
        // Clipping to the track hides the parts of the segment beyond its ends and keeps a very
        // short fill inside the rounded corners. The surrounding save and restore drop the clip
        // again.
        cairo_clip(c);
        roundedRect(c, from, 0, length, h, h / 2);
        setSourceArgb(c, color_);
        cairo_fill(c);
        cairo_restore(c);
    }
    return true;
}

ProfileAvatar::ProfileAvatar(int face, int color, int size, double radius)
    : face_(face), color_(color), size_(size), radius_(radius) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
}

void ProfileAvatar::setAvatar(int face, int color) {
    face_ = face;
    color_ = color;
    queue_draw();
}

bool ProfileAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // The avatar keeps its requested size and is centred in any extra room: a size of 48 in a
    // width of 60 starts at x 6.
    Avatars::paint(cr->cobj(), face_, color_, (w - size_) / 2, (h - size_) / 2, size_, radius_);
    return true;
}

}  // namespace zuno
