#pragma once

// ArtTile: the poster (2 : 3) and landscape (16 : 9) tiles of catalog items: artwork with an
// optional favourite badge and progress bar. A tile draws its own rings: accent (3 px) when
// selected, white (3 px, radius + 5) when focus-highlighted (0.8 when hovered). Tiles can be
// re-bound to another item so that the virtualised grid reuses them. Main loop only.

#include <optional>
#include <string>

#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include "ui/controls/media_art.h"
#include "ui/controls/surface.h"

namespace zuno {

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
