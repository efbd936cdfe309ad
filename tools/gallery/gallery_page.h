#pragma once

// A page of the gallery: a window that shows controls in their states and can put itself in the
// state its picture is taken in.

#include <string>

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
};

}  // namespace zuno
