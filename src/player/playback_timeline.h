#pragma once

// PlaybackTimeline: the playback screen's seek bar. It draws the track, the buffered part, the
// played part and a round thumb (a thicker bar and a larger thumb while it has the keyboard
// focus in keyboard navigation), shows a time bubble at the hovered or dragged time, and turns
// clicks, drags and the arrow keys into calls its owner decides on. Exposed to assistive
// technology as a slider with the position and the duration as its value. Main loop only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/drawingarea.h>

namespace zuno {

class PlaybackTimeline : public Gtk::DrawingArea {
public:
    struct Actions {
        std::function<void(int direction)> scrub;  // an arrow key: -1 back, +1 forward
        std::function<void()> commit;              // Enter, numpad Enter, Select, or focus lost
        // A press starts a drag and a release ends it (so a click seeks where it lands).
        std::function<void()> dragBegin;
        std::function<void(double fraction)> dragTo;
        std::function<void()> dragEnd;
        std::function<void()> up, down;             // the focus leaves the bar
    };

    PlaybackTimeline(std::string accessibleName, Actions actions);

    // What it shows: played and buffered as fractions of the duration (clamped: played to
    // 0 … 1, buffered to played … 1), the duration for the bubble, and the value text.
    void show(double played, double buffered, long long durationMs, const std::string& valueText);
    // Keyboard navigation draws the focused bar thicker.
    void setKeyboardNavigation(std::function<bool()> keyboardNavigation) { keyboard_ = std::move(keyboardNavigation); }

    static constexpr int touchHeight = 34;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;

private:
    // The fraction of the bar under x, mirrored in a right-to-left layout.
    double fractionAt(double x) const;
    bool emphasised() const;

    Actions actions_;
    std::function<bool()> keyboard_;
    double played_ = 0, buffered_ = 0;
    long long durationMs_ = 0;
    std::optional<double> hover_;   // the hovered or dragged fraction, for the bubble
    bool dragging_ = false;
};

}  // namespace zuno
