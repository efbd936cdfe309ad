#pragma once

// NavBar: the top bar of inner screens: back button, the screen's own elements and trailing
// actions, then NavLinks (Home and the profile chip) inside a profile. One focus group. Below
// 640 pixels of window width the buttons show icons only and the chip only the avatar. Home and
// the chip go through the leave check, so unsaved input is not thrown away without asking.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/m_button.h"
#include "ui/controls/surface.h"

namespace zuno {

struct ProfileChip {
    std::string name;
    int face = 0;
    int color = 0;
};

class NavBar : public Gtk::Box {
public:
    struct Options {
        std::function<void()> onBack{};
        bool overArtwork = false;
        double windowWidth = 1280;
        std::optional<ProfileChip> profile{};  // NavLinks only inside a profile
        bool atHome = false;                   // Home is then selected and inert
        std::function<void()> goHome{};
        std::function<void()> goProfiles{};
        // Runs a move away from the screen, asking first when input would be lost; none: the
        // move runs at once.
        std::function<void(std::function<void()>)> leaveCheck{};
        // The bar stands alone at the top of its screen: it keeps the page's gutter at both
        // edges (following the window's width) and room above. Off where the bar sits in a
        // column that already has them.
        bool inset = false;
    };
    explicit NavBar(Options options);

    // The screen's own elements (filling the row) and trailing actions; not owned.
    void addLeading(Gtk::Widget& widget);
    void addTrailing(Gtk::Widget& widget);
    MButton& backButton() { return *back_; }
    // Follows the window's width: icon-only buttons and a name-less chip below 640 pixels, and
    // the gutter of an inset bar.
    void setWindowWidth(double windowWidth);
    MButton* homeButton() { return home_.get(); }
    Surface* profileChip() { return chip_.get(); }

private:
    Options options_;
    std::unique_ptr<MButton> back_;
    Gtk::Box leading_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box links_{Gtk::ORIENTATION_HORIZONTAL, 10};
    std::unique_ptr<MButton> home_;
    std::unique_ptr<Surface> chip_;
    Gtk::Box* chipContent_ = nullptr;
    Gtk::Label* chipName_ = nullptr;
};

}  // namespace zuno
