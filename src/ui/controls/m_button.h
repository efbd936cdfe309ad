#pragma once

// MButton: the text button of every screen, in five kinds and three sizes, optionally with an
// icon or as an icon-only square; busy shows a spinner in place of the icon. A Surface.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/button_kind.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/surface.h"

namespace zuno {

class MButton : public Surface {
public:
    struct Options {
        ButtonKind kind = ButtonKind::secondary;
        std::optional<IconName> icon{};
        ButtonSize size = ButtonSize::normal;
        bool iconOnly = false;
        bool enabled = true;
        bool expand = false;
        bool selected = false;
        bool autofocus = false;
    };

    MButton(const std::string& label, std::function<void()> action, Options options);
    MButton(const std::string& label, std::function<void()> action)
        : MButton(label, std::move(action), Options{}) {}

    void setLabel(const std::string& label);
    void setEnabled(bool enabled);
    void setKind(ButtonKind kind);
    void setIcon(std::optional<IconName> icon);
    // Icon only: a square button whose label becomes its tooltip.
    void setIconOnly(bool iconOnly);
    bool iconOnly() const { return options_.iconOnly; }
    // Busy: a spinner in place of the icon and no activation until it ends.
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    const std::string& label() const { return text_; }
    ButtonKind kind() const { return options_.kind; }

    static int height(ButtonSize size);
    static int iconSize(ButtonSize size);

private:
    std::string text_;
    std::function<void()> action_;
    Options options_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::optional<MIcon> icon_;
    Gtk::Label labelWidget_;
    bool busy_ = false;
    std::unique_ptr<Gtk::Widget> spinner_;
};

}  // namespace zuno
