#pragma once

// The gallery window: every control of the interface foundation in each of its states, in the
// real theme and the current interface language, plus a virtualised grid of generated tiles.
// Built after the language is applied; a language switch builds a new window.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "gallery_page.h"
#include "ui/controls/virtual_grid.h"
#include "ui/input/back_navigation.h"

namespace zuno {

class MoreActions;

class GalleryWindow : public GalleryPage {
public:
    GalleryWindow(std::size_t tiles, int width);
    ~GalleryWindow() override;

    VirtualGrid& grid() { return *grid_; }
    // The menu of further actions shown in the gallery, and the confirmation it shows.
    MoreActions& moreActions() { return *more_; }
    Gtk::Window* openConfirm();
    // Builds the sections below the first screenful now if they are not built yet (the window
    // builds them on its own right after its first frame).
    void buildLowerSections();

    Gtk::Window* prepareForPicture(const std::string& open) override;
    void completeLayout() override { buildLowerSections(); }
    bool opens(const std::string& open) const override { return open == "confirm" || open == "menu"; }

private:
    Gtk::Widget& section(Gtk::Box& into, std::string_view title);

    MoreActions* more_ = nullptr;
    Gtk::Box* lower_ = nullptr;  // the column still waiting for its lower sections
    gulong afterFirstPaint_ = 0;
    sigc::connection lowerBuild_;
    std::unique_ptr<VirtualGrid> grid_;
    std::unique_ptr<BackDispatcher> back_;
};

}  // namespace zuno
