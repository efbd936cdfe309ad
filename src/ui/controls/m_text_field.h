#pragma once

// MTextField: a labelled text box usable with a remote. It has two focus levels: the frame (the
// whole box holds focus without editing; Enter, Select or a printable key starts editing, the
// arrow toward the line end moves to the trailing buttons) and the editor (Up/Down leave
// editing and move on, Enter completes, back only stops editing). Trailing buttons: reveal for
// a non-empty password, clear for any non-empty enabled field. Main loop only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "ui/controls/m_icon.h"
#include "ui/controls/round_button.h"

namespace zuno {

enum class FieldAction { next, done, search, send };

class MTextField : public Gtk::Box {
public:
    struct Options {
        std::string label{};
        std::string hint{};
        std::optional<IconName> leadingIcon{};
        bool password = false;
        bool enabled = true;
        bool small = false;
        bool autofocus = false;
        FieldAction action = FieldAction::done;
        Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM;
    };

    MTextField(Options options, std::function<void(const std::string&)> onChange,
               std::function<void(const std::string&)> onSubmit);
    ~MTextField() override;

    // Replaces the text when it differs from the current one; the cursor goes to the end.
    void setText(const std::string& text);
    std::string text() const { return entry_.get_text(); }
    // Error text under the box (danger tone) or, when empty, the help text.
    void setError(const std::string& error);
    void setHelp(const std::string& help);
    void setEnabled(bool enabled);

    bool editing() const { return editing_; }
    void startEditing();
    // Returns focus to the frame.
    void stopEditing();

    Gtk::Widget& frame() { return frame_; }
    Gtk::Entry& editor() { return entry_; }
    RoundButton& revealButton() { return reveal_; }
    RoundButton& clearButton() { return clear_; }

private:
    bool onFrameKey(GdkEventKey* event);
    bool onEditorKey(GdkEventKey* event);
    bool onTrailingKey(GdkEventKey* event, Gtk::Widget& from);
    void complete();
    void refresh();
    bool towardEnd(guint keyval) const;
    bool towardStart(guint keyval) const;

    Options options_;
    std::function<void(const std::string&)> onChange_, onSubmit_;
    bool editing_ = false;
    // False once destruction began: focus changes of dying children must not reach refresh().
    bool alive_ = true;
    bool revealed_ = false;
    std::string error_, help_;
    Gtk::Label label_;
    Gtk::EventBox frame_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::optional<MIcon> leading_;
    Gtk::Entry entry_;
    RoundButton reveal_;
    RoundButton clear_;
    Gtk::Box note_{Gtk::ORIENTATION_HORIZONTAL, 6};
    MIcon noteIcon_{IconName::alert, 16, 0xFFFF8A9C};
    Gtk::Label noteText_;
};

}  // namespace zuno
