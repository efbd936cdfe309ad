/*
 * Draws a seek bar and turns pointer and key input into calls to its owner. Input never moves the
 * played part directly: handlers report a fraction or direction through actions_, and the bar
 * changes when the owner calls show(). The pointer handlers share hover_ and dragging_, and
 * on_draw() reads hover_ to place the time bubble. Fractions run from 0 to 1 in playing order;
 * mirroring for right-to-left happens only when converting to or from pixels.
 */
#include "player/playback_timeline.h"

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>
#include <pangomm/layout.h>

#include "ui/strings/format.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"

namespace zuno {

namespace {

constexpr double bubbleWidth = 60, bubbleHeight = 24;

// Splits the packed colour into channels and multiplies its own opacity by alpha: 0xFF336699 with
// alpha 0.45 gives 0.2, 0.4, 0.6 at opacity 0.45.
void setColour(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alpha = 1.0) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0 * alpha);
}

}  // namespace

PlaybackTimeline::PlaybackTimeline(std::string accessibleName, Actions actions) : actions_(std::move(actions)) {
    set_can_focus(true);
    set_hexpand(true);
    // 34 + 24 + 4 = 62 pixels: the bar's band at the bottom, the bubble at the top and a small gap
    // between them.
    set_size_request(-1, touchHeight + static_cast<int>(bubbleHeight) + 4);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
    if (auto accessible = get_accessible()) {
        accessible->set_role(Atk::ROLE_SLIDER);
        accessible->set_name(accessibleName);
    }
}

void PlaybackTimeline::show(double played, double buffered, long long durationMs, const std::string& valueText) {
    played = std::clamp(played, 0.0, 1.0);
    // Uses the played value clamped above as the lower bound, so played 0.5 with buffered 0.3
    // gives buffered 0.5.
    buffered = std::clamp(buffered, played, 1.0);
    if (played == played_ && buffered == buffered_ && durationMs == durationMs_) return;
    played_ = played;
    buffered_ = buffered;
    durationMs_ = durationMs;
    if (auto accessible = get_accessible()) accessible->set_description(valueText);
    queue_draw();
}

bool PlaybackTimeline::emphasised() const { return has_focus() && keyboard_ && keyboard_(); }

double PlaybackTimeline::fractionAt(double x) const {
    // At least 1, so that a widget without a width yet does not cause a division by zero.
    const double width = std::max(1, get_allocated_width());
    const double fraction = std::clamp(x / width, 0.0, 1.0);
    return get_direction() == Gtk::TEXT_DIR_RTL ? 1.0 - fraction : fraction;
}

bool PlaybackTimeline::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double barHeight = emphasised() ? 8 : 5;
    const double thumb = emphasised() ? 22 : 16;
    const double centre = get_allocated_height() - touchHeight / 2.0;
    const bool rightToLeft = get_direction() == Gtk::TEXT_DIR_RTL;
    auto span = [&](double from, double to) {
        // Mirrored, a span starts at its far end: 0 to 0.25 of a 400 pixel bar begins at 300 and
        // is 100 wide.
        const double a = rightToLeft ? width * (1 - to) : width * from;
        roundedRect(cr->cobj(), a, centre - barHeight / 2, width * (to - from), barHeight, barHeight / 2);
        cr->fill();
    };
    // Painted back to front: the buffered part covers the track, and the played part covers both.
    setColour(cr, palette::white, 0.25);
    span(0, 1);
    setColour(cr, palette::white, 0.45);
    span(0, buffered_);
    setColour(cr, palette::accent);
    span(0, played_);
    const double thumbX = rightToLeft ? width * (1 - played_) : width * played_;
    setColour(cr, palette::white);
    // Keeps the whole circle inside the widget: a 16 pixel thumb at fraction 0 is centred at 8,
    // not 0.
    cr->arc(std::clamp(thumbX, thumb / 2, width - thumb / 2), centre, thumb / 2, 0, 2 * M_PI);
    cr->fill();

    if (hover_ && durationMs_ > 0) {
        const double at = rightToLeft ? width * (1 - *hover_) : width * *hover_;
        // The bubble stops at the edges: on a 400 pixel bar, hovering at 390 puts its left side at
        // 340 instead of 360. The inner max keeps the clamp range valid on a bar narrower than the
        // bubble.
        const double left = std::clamp(at - bubbleWidth / 2, 0.0, std::max(0.0, width - bubbleWidth));
        setColour(cr, palette::raised, 0.95);
        roundedRect(cr->cobj(), left, 0, bubbleWidth, bubbleHeight, 6);
        cr->fill();
        auto layout = create_pango_layout(format::formatTime(std::llround(*hover_ * static_cast<double>(durationMs_))));
        int textWidth = 0, textHeight = 0;
        layout->get_pixel_size(textWidth, textHeight);
        setColour(cr, palette::text);
        cr->move_to(left + (bubbleWidth - textWidth) / 2, (bubbleHeight - textHeight) / 2);
        layout->show_in_cairo_context(cr);
    }
    return true;
}

bool PlaybackTimeline::on_key_press_event(GdkEventKey* event) {
    const bool rightToLeft = get_direction() == Gtk::TEXT_DIR_RTL;
    auto run = [](const std::function<void()>& action) {
        if (action) action();
        return true;
    };
    switch (event->keyval) {
        case GDK_KEY_Left:
            // In a right-to-left layout the played part grows leftwards, so Left means forward.
            if (actions_.scrub) actions_.scrub(rightToLeft ? 1 : -1);
            return true;
        case GDK_KEY_Right:
            if (actions_.scrub) actions_.scrub(rightToLeft ? -1 : 1);
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_Select: return run(actions_.commit);
        case GDK_KEY_Up: return run(actions_.up);
        case GDK_KEY_Down: return run(actions_.down);
        default: return Gtk::DrawingArea::on_key_press_event(event);
    }
}

bool PlaybackTimeline::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1) return false;
    grab_focus();
    dragging_ = true;
    // Set before the callbacks, so a plain click still sends its position: dragBegin, dragTo, then
    // dragEnd on release.
    hover_ = fractionAt(event->x);
    if (actions_.dragBegin) actions_.dragBegin();
    if (actions_.dragTo) actions_.dragTo(*hover_);
    queue_draw();
    return true;
}

bool PlaybackTimeline::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !dragging_) return false;
    dragging_ = false;
    if (actions_.dragEnd) actions_.dragEnd();
    queue_draw();
    return true;
}

bool PlaybackTimeline::on_motion_notify_event(GdkEventMotion* event) {
    hover_ = fractionAt(event->x);
    if (dragging_ && actions_.dragTo) actions_.dragTo(*hover_);
    queue_draw();
    return false;
}

bool PlaybackTimeline::on_leave_notify_event(GdkEventCrossing*) {
    // A drag can continue outside the widget, so its bubble stays.
    if (!dragging_) hover_.reset();
    queue_draw();
    return false;
}

bool PlaybackTimeline::on_focus_out_event(GdkEventFocus* event) {
    // A drag ends through dragEnd on release, so losing focus in the middle of one does not commit
    // as well.
    if (actions_.commit && !dragging_) actions_.commit();
    queue_draw();
    return Gtk::DrawingArea::on_focus_out_event(event);
}

}  // namespace zuno
