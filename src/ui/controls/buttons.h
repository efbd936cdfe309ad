#pragma once

// Buttons: MButton (the text button of every screen, in five kinds and three sizes),
// RoundButton (a circular icon button over video and artwork) and MoreButton (the round "more"
// button of tiles). All are Surfaces.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/icon_view.h"
#include "ui/controls/surface.h"

namespace zuno {

enum class ButtonKind { primary, secondary, ghost, glass, destructive };
enum class ButtonSize { small, normal, large };

std::string_view name(ButtonKind kind);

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

class RoundButton : public Surface {
public:
    struct Options {
        bool active = false;
        bool bare = false;
        int size = 48;
        int iconSize = 24;
    };
    RoundButton(IconName icon, const std::string& label, std::function<void()> action, Options options);
    RoundButton(IconName icon, const std::string& label, std::function<void()> action)
        : RoundButton(icon, label, std::move(action), Options{}) {}

    void setActive(bool active);
    void setIcon(IconName icon) { icon_.setIcon(icon); }

private:
    MIcon icon_;
};

// The circular 36-pixel "more" button of tiles; its action receives the anchor where the
// tile's menu opens (see menuAnchor).
class MoreButton : public RoundButton {
public:
    MoreButton(const std::string& title, std::function<void(int x, int y)> openMenu);

    // 6 pixels below the button's bottom start corner (bottom-left, or bottom-right in
    // right-to-left), in the coordinates of the button's toplevel.
    std::pair<int, int> menuAnchor() const;

private:
    std::function<void(int, int)> openMenu_;
};

}  // namespace zuno
