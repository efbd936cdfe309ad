/*
 * Builds the field and moves focus between its frame, its entry and its trailing buttons. The
 * entry can take focus only while editing_ is set: startEditing opens it, and stopEditing or a
 * loss of focus closes it again. The key handlers run before the widgets' own, so a key they
 * answer with true goes no further. Changes of text, focus or state end in refresh, which works
 * out the buttons, the frame style and the note afresh.
 */
#include "ui/controls/m_text_field.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "ui/input/input_mode.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"
#include "ui/strings/strings.h"

namespace zuno {

namespace {

bool isEnter(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

// The character a key types on the frame, if it types one: code point 32 or above, not a
// control character (Delete included), with no Ctrl, Alt or Meta held.
std::optional<gunichar> printable(const GdkEventKey* event) {
    // Shift is not in the mask, so capitals still count as typed characters.
    if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0)
        return std::nullopt;
    // Gives 0 for a key without a character, such as an arrow, so the test for values under 32
    // rejects those as well.
    const gunichar ch = gdk_keyval_to_unicode(event->keyval);
    if (ch < 32 || g_unichar_iscntrl(ch)) return std::nullopt;
    return ch;
}

}  // namespace

MTextField::MTextField(Options options, std::function<void(const std::string&)> onChange,
                       std::function<void(const std::string&)> onSubmit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      options_(std::move(options)),
      onChange_(std::move(onChange)),
      onSubmit_(std::move(onSubmit)),
      reveal_(IconName::eye, currentStrings().showPassword, {}, RoundButton::Options{false, true, 34, 20}),
      clear_(IconName::close, currentStrings().clearText, {}, RoundButton::Options{false, true, 34, 18}) {
    if (!options_.label.empty()) {
        label_.set_text(options_.label);
        label_.set_xalign(0);
        label_.get_style_context()->add_class(theme::styleClass(type::label));
        label_.get_style_context()->add_class("zuno-secondary-text");
        pack_start(label_, Gtk::PACK_SHRINK);
    }

    frame_.get_style_context()->add_class("zuno-field-box");
    if (options_.small) frame_.get_style_context()->add_class("small");
    frame_.set_can_focus(true);
    frame_.set_visible_window(true);
    frame_.set_size_request(-1, options_.small ? 44 : 50);
    frame_.add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
    frame_.get_accessible()->set_role(Atk::ROLE_ENTRY);
    // A field without a label is announced by its hint, so it still has a name.
    frame_.get_accessible()->set_name(options_.label.empty() ? options_.hint : options_.label);

    if (options_.leadingIcon) {
        leading_.emplace(*options_.leadingIcon, 20, palette::faintText);
        row_.pack_start(*leading_, Gtk::PACK_SHRINK);
    }
    entry_.set_has_frame(false);
    entry_.set_width_chars(6);
    // Keeps Tab and the arrows from landing in the text: focus stops at the frame until
    // startEditing opens the entry.
    entry_.set_can_focus(false);
    entry_.set_hexpand(true);
    entry_.set_placeholder_text(options_.label.empty() ? options_.label : options_.hint);
    if (options_.label.empty()) entry_.set_placeholder_text(options_.hint);
    entry_.set_input_purpose(options_.purpose);
    entry_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
    if (options_.password) {
        entry_.set_visibility(false);
        entry_.set_invisible_char(0x2022);
    }
    entry_.get_accessible()->set_name(options_.label.empty() ? options_.hint : options_.label);
    row_.pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    // Packed from the end, so clear is outermost and reveal sits between it and the text.
    // onTrailingKey relies on this order.
    row_.pack_end(clear_, Gtk::PACK_SHRINK);
    row_.pack_end(reveal_, Gtk::PACK_SHRINK);
    // refresh alone decides whether the two buttons show; without this a show_all on the window
    // would reveal them on an empty field.
    reveal_.set_no_show_all(true);
    clear_.set_no_show_all(true);
    // The frame is an event box, which draws its border but takes no padding from the theme:
    // the inset of the text from the border is the row's.
    row_.set_margin_start(14);
    row_.set_margin_end(6);
    frame_.add(row_);
    pack_start(frame_, Gtk::PACK_SHRINK);

    note_.pack_start(noteIcon_, Gtk::PACK_SHRINK);
    note_.pack_start(noteText_, Gtk::PACK_SHRINK);
    noteText_.set_xalign(0);
    noteText_.set_line_wrap(true);
    noteText_.get_style_context()->add_class(theme::styleClass(type::caption));
    note_.set_no_show_all(true);
    noteIcon_.set_no_show_all(true);
    // show_all skips note_ and what is in it, so the text is shown here once and appears whenever
    // note_ does.
    noteText_.show();
    pack_start(note_, Gtk::PACK_SHRINK);

    // Icon, tooltip and accessible name tell what the next press will do: with the password
    // visible they offer to hide it.
    reveal_.setPrimaryAction([this] {
        revealed_ = !revealed_;
        entry_.set_visibility(revealed_);
        reveal_.setIcon(revealed_ ? IconName::eyeOff : IconName::eye);
        const std::string& label = revealed_ ? currentStrings().hidePassword : currentStrings().showPassword;
        reveal_.set_tooltip_text(label);
        reveal_.setAccessibleLabel(label);
    });
    // Emptying the entry emits changed, and refresh then hides this very button, so the focus is
    // handed to the frame.
    clear_.setPrimaryAction([this] {
        entry_.set_text("");
        frame_.grab_focus();
    });

    // The false argument connects ahead of the default handlers. The entry therefore types only
    // the keys for which onEditorKey returns false.
    frame_.signal_key_press_event().connect(sigc::mem_fun(*this, &MTextField::onFrameKey), false);
    entry_.signal_key_press_event().connect(sigc::mem_fun(*this, &MTextField::onEditorKey), false);
    reveal_.signal_key_press_event().connect(
        [this](GdkEventKey* e) { return onTrailingKey(e, reveal_); }, false);
    clear_.signal_key_press_event().connect(
        [this](GdkEventKey* e) { return onTrailingKey(e, clear_); }, false);
    frame_.signal_button_press_event().connect([this](GdkEventButton*) {
        startEditing();
        return true;
    });
    frame_.signal_focus_in_event().connect([this](GdkEventFocus*) { refresh(); return false; });
    frame_.signal_focus_out_event().connect([this](GdkEventFocus*) { refresh(); return false; });
    entry_.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            // Focus moved elsewhere by a click or Tab: editing ends without a submit.
            if (alive_ && editing_) {
                // stopEditing is not used here: it would grab the focus for the frame and take it
                // back from the widget the user has just moved to.
                editing_ = false;
                entry_.set_can_focus(false);
            }
            refresh();
            return false;
        },
        true);
    // Fires for typing, for the clear button and for setText alike, so onChange_ also hears of
    // changes made by the program.
    entry_.signal_changed().connect([this] {
        refresh();
        if (onChange_) onChange_(entry_.get_text());
    });
    if (options_.autofocus) {
        // Runs at each map, not just the first, so a field that is hidden and shown again takes
        // the focus again.
        frame_.signal_map().connect([this] { frame_.grab_focus(); });
    }
    setEnabled(options_.enabled);
    refresh();
}

MTextField::~MTextField() { alive_ = false; }

void MTextField::setText(const std::string& text) {
    // Also ends the loop when an owner answers onChange_ by setting the same text, and leaves the
    // cursor where it is in that case.
    if (entry_.get_text() == text) return;
    entry_.set_text(text);
    entry_.set_position(-1);
}

void MTextField::setError(const std::string& error) {
    error_ = error;
    refresh();
}

void MTextField::setHelp(const std::string& help) {
    help_ = help;
    refresh();
}

// The option is stored first because refresh and startEditing read it. Disabling during an edit
// ends it without a submit.
void MTextField::setEnabled(bool enabled) {
    options_.enabled = enabled;
    frame_.set_sensitive(enabled);
    if (!enabled && editing_) stopEditing();
    refresh();
}

// In a right-to-left layout the line ends on the left, so there Left returns true and Right false;
// towardStart mirrors this.
bool MTextField::towardEnd(guint keyval) const {
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    return keyval == (rtl ? GDK_KEY_Left : GDK_KEY_Right);
}

bool MTextField::towardStart(guint keyval) const {
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    return keyval == (rtl ? GDK_KEY_Right : GDK_KEY_Left);
}

// editing_ is set before the focus moves, so the refresh run by the frame's focus-out keeps the
// focused style. The entry must be focusable before it can grab the focus. Nothing is selected and
// the cursor goes to the end, so typing adds to the text instead of replacing it.
void MTextField::startEditing() {
    if (!options_.enabled) return;
    editing_ = true;
    entry_.set_can_focus(true);
    entry_.grab_focus_without_selecting();
    entry_.set_position(-1);
    refresh();
}

void MTextField::stopEditing() {
    // Cleared before the focus moves: the entry's focus-out handler then finds no edit to end and
    // only refreshes.
    editing_ = false;
    frame_.grab_focus();
    entry_.set_can_focus(false);
    refresh();
}

// With FieldAction::next the focus moves on and onSubmit_ is not called; the other actions all
// submit. Both paths stop editing first, so the move starts from the frame, and a submit callback
// finds the focus there and may move it elsewhere.
void MTextField::complete() {
    if (options_.action == FieldAction::next) {
        stopEditing();
        if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->child_focus(Gtk::DIR_TAB_FORWARD);
        return;
    }
    stopEditing();
    if (onSubmit_) onSubmit_(entry_.get_text());
}

bool MTextField::onFrameKey(GdkEventKey* event) {
    if (!options_.enabled) return false;
    if (isEnter(event->keyval) || event->keyval == GDK_KEY_Select) {
        startEditing();
        return true;
    }
    // Goes to the nearest visible button, reveal before clear. With neither visible the key is
    // left unhandled, so ordinary navigation can leave the field.
    if (towardEnd(event->keyval)) {
        if (reveal_.get_visible()) {
            reveal_.grab_focus();
            return true;
        }
        if (clear_.get_visible()) {
            clear_.grab_focus();
            return true;
        }
        return false;
    }
    // Placed after Enter and the arrow, so a gamepad can start editing and reach the buttons, but
    // its keys do not type a character here.
    if (InputMode::deliveringGamepadKey()) return false;
    if (auto ch = printable(event)) {
        startEditing();
        // g_unichar_to_utf8 writes at most 6 bytes and no terminator, hence the explicit length: é
        // (233) gives 2 bytes.
        char buffer[8];
        const int length = g_unichar_to_utf8(*ch, buffer);
        // The frame consumes this key, so the entry will not receive it and the character is
        // appended by hand: with "ab" in the field, pressing c gives "abc" and an open editor.
        entry_.set_text(entry_.get_text() + std::string(buffer, length));
        entry_.set_position(-1);
        return true;
    }
    return false;
}

bool MTextField::onEditorKey(GdkEventKey* event) {
    if (InputMode::deliveringGamepadKey()) {
        // Game buttons do not type: Enter (button A) completes, everything else is ignored
        // except the directions and back, which leave the editor below.
        if (isEnter(event->keyval)) {
            complete();
            return true;
        }
        if (event->keyval != GDK_KEY_Up && event->keyval != GDK_KEY_Down &&
            event->keyval != GDK_KEY_Escape)
            return true;
    }
    // Reached by keyboard keys and by the gamepad's Up, Down and Escape. None of these three
    // submits.
    switch (event->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_Down: {
        const auto direction = event->keyval == GDK_KEY_Up ? Gtk::DIR_UP : Gtk::DIR_DOWN;
        // Done before child_focus, so that the move up or down is counted from the frame and not
        // from the entry inside it.
        stopEditing();
        if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->child_focus(direction);
        return true;
    }
    case GDK_KEY_Escape:
        stopEditing();
        return true;
    default:
        break;
    }
    if (isEnter(event->keyval)) {
        complete();
        return true;
    }
    return false;
}

// Walks the order frame, reveal, clear. From clear, the arrow toward the start goes to reveal, or
// straight to the frame when reveal is hidden, as in a field that is no password. The arrow toward
// the end is consumed even when there is nowhere to go, so the focus stays on the last button.
bool MTextField::onTrailingKey(GdkEventKey* event, Gtk::Widget& from) {
    const bool fromReveal = &from == &reveal_;
    if (towardEnd(event->keyval)) {
        if (fromReveal && clear_.get_visible()) clear_.grab_focus();
        return true;
    }
    if (towardStart(event->keyval)) {
        if (!fromReveal && reveal_.get_visible()) {
            reveal_.grab_focus();
        } else {
            frame_.grab_focus();
        }
        return true;
    }
    return false;
}

// Safe to repeat: it reads the current state and sets each part both ways, so callers need not
// know what changed.
void MTextField::refresh() {
    if (!alive_) return;
    const bool hasText = !entry_.get_text().empty();
    reveal_.set_visible(options_.password && hasText);
    clear_.set_visible(options_.enabled && hasText);
    auto style = frame_.get_style_context();
    // While editing, the focus is in the entry and not on the frame, so editing_ is needed to keep
    // the highlight.
    if (frame_.has_focus() || editing_) {
        style->add_class("focused");
    } else {
        style->remove_class("focused");
    }
    // An error takes the place of the help text, but help_ is kept, so clearing the error brings
    // the help back. With both empty the note is hidden and takes no room.
    if (!error_.empty()) {
        style->add_class("error");
        noteText_.set_text(error_);
        noteText_.get_style_context()->add_class("zuno-danger-light");
        noteText_.get_style_context()->remove_class("zuno-secondary-text");
        noteIcon_.show();
        note_.show();
    } else {
        style->remove_class("error");
        noteIcon_.hide();
        noteText_.set_text(help_);
        noteText_.get_style_context()->remove_class("zuno-danger-light");
        noteText_.get_style_context()->add_class("zuno-secondary-text");
        note_.set_visible(!help_.empty());
    }
}

}  // namespace zuno
