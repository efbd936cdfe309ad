#pragma once

// FilmArt: the two-colour gradient placeholder of an item without a picture (or while its
// picture loads), chosen by the item's seed.

#include <cairo.h>

#include <gtkmm/drawingarea.h>

namespace zuno {

class FilmArt : public Gtk::DrawingArea {
public:
    explicit FilmArt(long long seed = 0, double radius = 12);
    void setSeed(long long seed);
    // Paints the placeholder gradient of `seed` into a w × h rectangle at the origin.
    static void paint(cairo_t* cr, long long seed, double w, double h, double radius);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    long long seed_;
    double radius_;
};

}  // namespace zuno
