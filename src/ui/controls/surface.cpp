/*
 * Turns a GTK button into a control with a primary and a secondary action, a selected state and a
 * keyboard-focus highlight. Clicks and activation reach on_clicked(), while the Menu key, right
 * click and long press all meet in runSecondary(). Focus events and input mode changes both lead
 * to updateHighlight(), which compares the wanted state with the last one applied before touching
 * the style. Selection is also reported through a custom accessible type, installed on the widget
 * class when the first surface is built.
 */
#include "ui/controls/surface.h"

#include <cstdio>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/cssprovider.h>

#include "ui/input/input_mode.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// The button's accessible reports its states from the widget alone, so a chosen chip, tab or row
// was announced once when it changed and read as not selected by anyone who asked afterwards.
// This accessible adds the surface's selected state to what the button reports.
AtkStateSet* (*buttonStateSet)(AtkObject*) = nullptr;

// The state set from the parent's function is a new reference that passes to the caller, so adding
// to it here changes no shared data. The widget is null once it is destroyed while its accessible
// lives on. The wrapper lookup creates nothing, and a button that is not a Surface fails the cast
// and keeps its plain states.
AtkStateSet* surfaceStateSet(AtkObject* accessible) {
    AtkStateSet* states = buttonStateSet(accessible);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    if (widget == nullptr) return states;
    const auto* surface = dynamic_cast<Surface*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
    if (surface != nullptr && surface->selected()) atk_state_set_add_state(states, ATK_STATE_SELECTED);
    return states;
}

// Registers the type once, since a GType name can be registered a single time per process. The
// sizes are queried from the parent because the subclass adds no fields of its own.
GType surfaceAccessibleType() {
    static const GType type = [] {
        const GType parent = gtk_button_accessible_get_type();
        GTypeQuery sizes;
        g_type_query(parent, &sizes);
        return g_type_register_static_simple(
            parent, "ZunoSurfaceAccessible", sizes.class_size,
            [](gpointer klass, gpointer) {
                auto* atkClass = ATK_OBJECT_CLASS(klass);
                // The parent's function is saved before the override goes in; surfaceStateSet()
                // calls it through this pointer.
                buttonStateSet = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass))->ref_state_set;
                atkClass->ref_state_set = surfaceStateSet;
            },
            sizes.instance_size, nullptr, GTypeFlags(0));
    }();
    return type;
}

}  // namespace

Surface::Surface() {
    // Every gtkmm button shares one class; the accessible only adds a state for surfaces.
    static const bool accessibleInstalled = [this] {
        gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), surfaceAccessibleType());
        return true;
    }();
    (void)accessibleInstalled;
    set_relief(Gtk::RELIEF_NONE);
    set_can_focus(true);
    set_focus_on_click(false);
    get_style_context()->add_class(theme::kSurface);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    // Insensitive until setPrimaryAction() supplies an action.
    set_sensitive(false);
    // Switching between pointer and keyboard changes the highlight without any focus event, so the
    // mode is watched too.
    modeConnection_ = InputMode::changed().connect([this] { updateHighlight(); });
}

Surface::~Surface() { modeConnection_.disconnect(); }

// Passing an empty function disables the surface again and takes the hand cursor away.
void Surface::setPrimaryAction(std::function<void()> action) {
    primary_ = std::move(action);
    set_sensitive(static_cast<bool>(primary_));
    updateCursor();
    if (auto accessible = get_accessible()) {
        atk_object_notify_state_change(accessible->gobj(), ATK_STATE_ENABLED, primary_ != nullptr);
    }
}

void Surface::setSecondaryAction(SecondaryAction action) {
    secondary_ = std::move(action);
    // The gesture is made once. Its handler reads secondary_ when pressed, so replacing the action
    // later needs no new gesture.
    if (secondary_ && !longPress_) {
        longPress_ = Gtk::GestureLongPress::create(*this);
        longPress_->set_propagation_phase(Gtk::PHASE_CAPTURE);
        longPress_->signal_pressed().connect([this](double x, double y) {
            int originX = 0, originY = 0;
            // Converts to root coordinates, the same space as the right click's x_root and y_root.
            // With the window at 100, the allocation at 20 and the press at 5, x becomes 125.
            if (auto window = get_window()) window->get_origin(originX, originY);
            const auto allocation = get_allocation();
            // Allocation is relative to the parent window for no-window widgets.
            runSecondary(std::make_pair(originX + allocation.get_x() + x,
                                        originY + allocation.get_y() + y));
            // Claiming the sequence keeps the release from also counting as a click and running
            // the primary action.
            longPress_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        });
    }
}

void Surface::setAccessibleLabel(const std::string& label) {
    label_ = label;
    if (auto accessible = get_accessible()) accessible->set_name(label);
}

void Surface::setSelected(bool selected) {
    // Returning early spares assistive technology a repeated notification for an unchanged state.
    if (selected == selected_) return;
    selected_ = selected;
    if (selected) {
        get_style_context()->add_class("selected");
    } else {
        get_style_context()->remove_class("selected");
    }
    if (auto accessible = get_accessible()) {
        atk_object_notify_state_change(accessible->gobj(), ATK_STATE_SELECTED, selected);
    }
    queue_draw();
}

void Surface::setHighlightAllowed(bool allowed) {
    highlightAllowed_ = allowed;
    updateHighlight();
}

void Surface::setRadius(double radius) {
    radius_ = radius;
    auto style = get_style_context();
    // The previous radius class goes first so that two never compete; there is none before the
    // first call.
    if (!radiusClass_.empty()) style->remove_class(radiusClass_);
    radiusClass_ = theme::radiusClass(radius);
    style->add_class(radiusClass_);
}

void Surface::on_clicked() {
    if (primary_) {
        // Copy first: the action may replace or destroy this surface's settings.
        auto action = primary_;
        action();
    }
}

void Surface::runSecondary(std::optional<std::pair<double, double>> position) {
    if (!secondary_) return;
    // Copied for the same reason as in on_clicked(): the action may replace secondary_ while it
    // runs.
    auto action = secondary_;
    action(position);
}

// F10 without Shift, and both keys when there is no secondary action, fall through to the button's
// own handling.
bool Surface::on_key_press_event(GdkEventKey* event) {
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    if (secondary_ && (event->keyval == GDK_KEY_Menu || (shift && event->keyval == GDK_KEY_F10))) {
        runSecondary(std::nullopt);
        return true;
    }
    return Gtk::Button::on_key_press_event(event);
}

bool Surface::on_button_press_event(GdkEventButton* event) {
    // A double click sends an extra GDK_2BUTTON_PRESS after its two presses; the type test keeps
    // that one from running the action again.
    if (event->type == GDK_BUTTON_PRESS && event->button == 3 && secondary_) {
        runSecondary(std::make_pair(event->x_root, event->y_root));
        return true;
    }
    return Gtk::Button::on_button_press_event(event);
}

bool Surface::on_focus_in_event(GdkEventFocus* event) {
    const bool handled = Gtk::Button::on_focus_in_event(event);
    updateHighlight();
    return handled;
}

bool Surface::on_focus_out_event(GdkEventFocus* event) {
    const bool handled = Gtk::Button::on_focus_out_event(event);
    updateHighlight();
    return handled;
}

bool Surface::on_enter_notify_event(GdkEventCrossing* event) {
    // A surface without a primary action never counts as hovered.
    hovered_ = primary_ != nullptr;
    highlightChanged_.emit();
    return Gtk::Button::on_enter_notify_event(event);
}

bool Surface::on_leave_notify_event(GdkEventCrossing* event) {
    // GDK_NOTIFY_INFERIOR means the pointer went into a child window, still within the surface, so
    // the hover stays.
    if (event->detail != GDK_NOTIFY_INFERIOR) {
        hovered_ = false;
        highlightChanged_.emit();
    }
    return Gtk::Button::on_leave_notify_event(event);
}

// The event window exists only once realized, so a cursor asked for earlier by setPrimaryAction()
// is applied here.
void Surface::on_realize() {
    Gtk::Button::on_realize();
    updateCursor();
}

void Surface::on_map() {
    Gtk::Button::on_map();
    if (autofocus_) {
        // Cleared first, so autofocus works once per request and a later remap does not pull the
        // focus back.
        autofocus_ = false;
        grab_focus();
    }
}

// Tracks two things: whether the surface is focused in keyboard navigation, and whether the owner
// allows the style. With the highlight forbidden, a focused surface still reports
// focusHighlighted() as true but carries no kKeyFocus class. A change in either one emits the
// signal.
void Surface::updateHighlight() {
    const bool highlighted = has_focus() && InputMode::keyboardNavigation();
    if (highlighted == focusHighlighted_ && highlightAllowed_ == styledHighlight_) return;
    focusHighlighted_ = highlighted;
    styledHighlight_ = highlightAllowed_;
    if (highlighted && highlightAllowed_) {
        get_style_context()->add_class(theme::kKeyFocus);
    } else {
        get_style_context()->remove_class(theme::kKeyFocus);
    }
    highlightChanged_.emit();
    queue_draw();
}

void Surface::updateCursor() {
    GdkWindow* window = gtk_button_get_event_window(gobj());
    if (window == nullptr) return;
    GdkCursor* cursor = primary_ ? gdk_cursor_new_from_name(gdk_window_get_display(window), "pointer")
                                 : nullptr;
    // A null cursor makes the window use its parent's. The window takes its own reference, so the
    // one created here is released below.
    gdk_window_set_cursor(window, cursor);
    if (cursor != nullptr) g_object_unref(cursor);
}

}  // namespace zuno
