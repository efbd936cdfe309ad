#pragma once

// ProfileAvatar: a profile's avatar (face on a background colour) at a size and corner radius.

#include <gtkmm/drawingarea.h>

namespace zuno {

class ProfileAvatar : public Gtk::DrawingArea {
public:
    ProfileAvatar(int face, int color, int size, double radius);
    void setAvatar(int face, int color);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int face_, color_;
    int size_;
    double radius_;
};

}  // namespace zuno
