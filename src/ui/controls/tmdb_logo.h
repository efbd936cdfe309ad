#pragma once

// TmdbLogo: the metadata source's logo picture, labelled "TMDB" for assistive technology.

#include <gtkmm/drawingarea.h>

namespace zuno {

class TmdbLogo : public Gtk::DrawingArea {
public:
    explicit TmdbLogo(int height = 16);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int height_;
};

}  // namespace zuno
