#pragma once

// Artwork and tiles: FilmArt (the gradient placeholder), MediaArt (an item's picture loaded
// asynchronously over the placeholder), and the selectable tiles built on them. Tiles can be
// re-bound to another item so that the virtualised grid reuses them. Main loop only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "base/task_scope.h"
#include "ui/controls/surface.h"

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

class MediaArt : public Gtk::DrawingArea {
public:
    explicit MediaArt(double radius = 12);

    // Shows `address` ("file:" or "http(s)") over the placeholder of `seed`; any other address,
    // an empty one or a failed load leaves only the placeholder.
    void setSource(const std::string& address, long long seed);
    bool hasPicture() const { return static_cast<bool>(picture_); }
    const std::string& address() const { return address_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Task<void> fetch(std::string address, unsigned generation);

    std::string address_;
    long long seed_ = 0;
    double radius_;
    unsigned generation_ = 0;
    Glib::RefPtr<Gdk::Pixbuf> picture_;
    TaskScope loads_;
};

// A selectable tile: a transparent surface around artwork that draws its own rings: accent
// (3 px) when selected, white (3 px, radius + 5) when focus-highlighted (0.8 when hovered).
class ArtTile : public Surface {
public:
    enum class Shape { poster, landscape };

    ArtTile(Shape shape, int width);

    struct Item {
        std::string title;
        std::string artwork;
        long long seed = 0;
        bool favorite = false;
        std::optional<double> progress{};  // watched fraction, landscape tiles
        bool finished = false;
    };
    void bind(const Item& item);
    const Item& item() const { return item_; }
    void setWidth(int width);
    int tileHeight() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Shape shape_;
    int width_;
    Item item_;
    Gtk::Overlay overlay_;
    MediaArt art_;
    Gtk::DrawingArea decorations_;  // favourite badge, progress bar, title strip
};

}  // namespace zuno
