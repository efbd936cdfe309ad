#pragma once

// Choice controls: MChip (a toggle chip), MTab and TabTrack (a row of tabs), RailEntry (an entry
// of a vertical category rail), the rows of settings and sheets (ChoiceRow, CheckboxRow,
// DecisionRow) and RecoveryActions (the wrapping row of buttons under an error).

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "ui/controls/buttons.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/surface.h"

namespace zuno {

class MChip : public Surface {
public:
    MChip(const std::string& label, bool selected, std::function<void()> action);
    void setChosen(bool selected);

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    MIcon check_{IconName::check, 16, 0xFFFF5C7A};
    Gtk::Label label_;
};

class MTab : public Surface {
public:
    MTab(const std::string& label, bool selected, std::function<void()> action);
    void setChosen(bool selected);

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::DrawingArea dot_;
    Gtk::Label label_;
};

// Panel-coloured rounded holder of MTabs, as wide as its tabs.
class TabTrack : public Gtk::Box {
public:
    TabTrack();
};

class RailEntry : public Surface {
public:
    // `badge` replaces the icon with a short text (such as a count).
    RailEntry(const std::string& label, std::optional<IconName> icon, std::string badge,
              bool selected, std::function<void()> action);
    void setChosen(bool selected);

private:
    void restyle();
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box lead_{Gtk::ORIENTATION_HORIZONTAL};
    std::optional<MIcon> icon_;
    Gtk::Label badge_;
    Gtk::Label label_;
};

class ChoiceRow : public Surface {
public:
    ChoiceRow(const std::string& title, const std::string& caption, bool chosen, bool enabled,
              std::function<void()> action);

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_, caption_;
    Gtk::Box checkColumn_{Gtk::ORIENTATION_HORIZONTAL};
    MIcon check_{IconName::check, 20, 0xFFFF5C7A};
};

class CheckboxRow : public Surface {
public:
    CheckboxRow(const std::string& title, bool on, std::function<void(bool)> changed);
    bool on() const { return on_; }

private:
    bool on_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label title_;
    Gtk::DrawingArea box_;
};

// Two buttons for a decision: side by side with equal widths when at least 396 pixels are
// available, stacked (first on top) otherwise; at most 560 wide, 10-pixel gaps.
class DecisionRow : public Gtk::Box {
public:
    DecisionRow(MButton& first, MButton& second);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    MButton& first_;
    MButton& second_;
    Timer relayout_;
};

class RecoveryActions : public Gtk::FlowBox {
public:
    RecoveryActions();
    void addButton(Gtk::Widget& button);
};

}  // namespace zuno
