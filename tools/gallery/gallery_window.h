#pragma once

// The gallery window: every control of the interface foundation in each of its states, in the
// real theme, plus a virtualised grid of generated tiles.

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "ui/controls/virtual_grid.h"
#include "ui/input/back_navigation.h"

namespace zuno {

class GalleryWindow : public Gtk::Window {
public:
    GalleryWindow(std::size_t tiles, int width);
    ~GalleryWindow() override;

    VirtualGrid& grid() { return *grid_; }

private:
    Gtk::Widget& section(Gtk::Box& into, const std::string& title);
    template <typename T, typename... Args>
    T& make(Args&&... args) {
        auto widget = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *widget;
        owned_.push_back(std::move(widget));
        return ref;
    }

    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
    std::unique_ptr<VirtualGrid> grid_;
    std::unique_ptr<BackDispatcher> back_;
};

}  // namespace zuno
