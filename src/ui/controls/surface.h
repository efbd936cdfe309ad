#pragma once

// Surface: the one focusable, clickable building block under every button, tile, row and chip.
// Enter, numpad Enter, Space (and game button A, which arrives as Enter) or a click run the
// primary action; Shift+F10, the Menu key, a right click or a long press run the secondary one.
// In keyboard navigation a focused surface draws the white highlight (style class
// theme::kKeyFocus) unless its owner forbids it. Exposed to assistive technology as a button
// with its label, enabled and selected state. Main loop only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>

namespace zuno {

class Surface : public Gtk::Button {
public:
    // Global pointer position of a mouse-started secondary action; empty when from a key.
    using SecondaryAction = std::function<void(std::optional<std::pair<double, double>>)>;

    Surface();
    ~Surface() override;

    // Without a primary action the surface is disabled: not activatable, no hand cursor.
    void setPrimaryAction(std::function<void()> action);
    void setSecondaryAction(SecondaryAction action);
    bool hasPrimaryAction() const { return static_cast<bool>(primary_); }

    void setAccessibleLabel(const std::string& label);
    std::string accessibleLabel() const { return label_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    void setHighlightAllowed(bool allowed);
    void setAutofocus(bool autofocus) { autofocus_ = autofocus; }
    // Corner radius in whole logical pixels, 0 to 48 (12 unless set).
    void setRadius(double radius);
    double radius() const { return radius_; }

    // True while focused in keyboard navigation (whether or not the white highlight is drawn).
    bool focusHighlighted() const { return focusHighlighted_; }
    bool hovered() const { return hovered_; }

    // Emitted when focusHighlighted() or hovered() changes, for content that redraws itself.
    sigc::signal<void()>& highlightChanged() { return highlightChanged_; }

protected:
    void on_clicked() override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_realize() override;
    void on_map() override;

private:
    void updateHighlight();
    void updateCursor();
    void runSecondary(std::optional<std::pair<double, double>> position);

    std::function<void()> primary_;
    SecondaryAction secondary_;
    std::string label_;
    bool selected_ = false;
    bool highlightAllowed_ = true;
    bool autofocus_ = false;
    bool focusHighlighted_ = false;
    bool styledHighlight_ = true;
    bool hovered_ = false;
    double radius_ = 12;
    std::string radiusClass_;
    Glib::RefPtr<Gtk::GestureLongPress> longPress_;
    sigc::connection modeConnection_;
    sigc::signal<void()> highlightChanged_;
};

}  // namespace zuno
