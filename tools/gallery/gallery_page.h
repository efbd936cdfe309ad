#pragma once

// A page of the gallery: a window that shows controls in their states and can put itself in the
// state its picture is taken in.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/window.h>

namespace zuno {

class GalleryPage : public Gtk::Window {
public:
    // Gives a real control the key focus and opens what `open` names (pages know their own
    // names; an unknown one opens nothing). Returns a dialog window it opened, if any.
    virtual Gtk::Window* prepareForPicture(const std::string& open) = 0;
    // Builds what the page leaves for after its first frame.
    virtual void completeLayout() {}
    // The names prepareForPicture() opens.
    virtual bool opens(const std::string& open) const = 0;

protected:
    // A widget the page keeps until it goes (most are made before the container they go into).
    template <typename T, typename... Args>
    T& make(Args&&... args) {
        auto widget = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *widget;
        owned_.push_back(std::move(widget));
        return ref;
    }
    // The newest widgets go first: containers outlive what was packed into them.
    void releaseWidgets() {
        while (!owned_.empty()) owned_.pop_back();
    }

private:
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
};

}  // namespace zuno
