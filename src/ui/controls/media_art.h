#pragma once

// MediaArt: an item's picture loaded asynchronously through the artwork service it is given,
// drawn over its FilmArt placeholder. The load starts when the picture is first drawn, so only
// pictures that come into view load, and a load still running when the picture leaves the
// screen (a tile scrolled away and recycled) is dropped, giving its turn to others. The picture covers the box (cropped) or fits inside it (logos), centred
// or aligned to the top (backdrops, whose subject is at the top). Main loop only.

#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include "base/task_scope.h"

namespace zuno {

class ArtworkService;

class MediaArt : public Gtk::DrawingArea {
public:
    enum class Fit { cover, contain };
    enum class Alignment { centre, top };
    struct Placement {
        double x, y, scale;
        bool operator==(const Placement&) const = default;
    };

    explicit MediaArt(double radius = 12);

    // Where pictures come from (not owned; none: only the placeholder shows).
    void setArtwork(ArtworkService* artwork);
    // Whether a load has started for the current address (and not ended).
    bool loading() const { return loading_; }

    void setFit(Fit fit, Alignment alignment = Alignment::centre);
    // Where a picture of `pictureWidth` × `pictureHeight` goes in a box of `width` × `height`:
    // its top-left corner and its scale.
    static Placement place(double width, double height, double pictureWidth, double pictureHeight, Fit fit,
                           Alignment alignment);

    // Shows `address` ("file:" or "http(s)") over the placeholder of `seed`; any other address,
    // an empty one or a failed load leaves only the placeholder.
    void setSource(const std::string& address, long long seed);
    bool hasPicture() const { return static_cast<bool>(picture_); }
    const std::string& address() const { return address_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_unmap() override;

private:
    Task<void> fetch(std::string address, unsigned generation);

    ArtworkService* artwork_ = nullptr;
    bool wanted_ = false;   // the address has a picture to load
    bool loading_ = false;
    std::string address_;
    long long seed_ = 0;
    double radius_;
    Fit fit_ = Fit::cover;
    Alignment alignment_ = Alignment::centre;
    unsigned generation_ = 0;
    Glib::RefPtr<Gdk::Pixbuf> picture_;
    TaskScope loads_;
};

}  // namespace zuno
