#pragma once

// ArtTile: the poster (2 : 3), landscape (16 : 9) and portrait (4 : 5) tiles of catalog items:
// artwork with an optional favourite badge and progress bar, and, when asked for, text lines
// under it (caption, title, subtitle, state) drawn at the caption scale of the poster size. A tile draws its own rings: accent (3 px) when
// selected, white (3 px, radius + 5) when focus-highlighted (0.8 when hovered). Tiles can be
// re-bound to another item so that the virtualised grid reuses them. Main loop only.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "ui/controls/media_art.h"
#include "ui/controls/surface.h"

namespace zuno {

class ArtTile : public Surface {
public:
    enum class Shape { poster, landscape, portrait };

    // `lines`: the text lines under the artwork; `captionScale` multiplies their text size.
    ArtTile(Shape shape, int width, bool lines = false, double captionScale = 1.0);

    struct Item {
        std::string title{};
        std::string artwork{};
        long long seed = 0;
        bool favorite = false;
        std::optional<double> progress{};  // watched fraction, landscape tiles
        bool finished = false;
        // The lines under the artwork, each shown only when not empty (the title always).
        std::string caption{};   // above the title, such as "S1 · E4"
        std::string subtitle{};
        std::string state{};     // such as a download's state, in the accent colour

        bool operator==(const Item&) const = default;
    };
    // Shows `item`; binding the item already shown changes nothing.
    void bind(const Item& item);
    const Item& item() const { return item_; }
    void setWidth(int width);
    // The artwork's height at the tile's width.
    int tileHeight() const;
    void setCaptionScale(double scale);
    // Where the artwork comes from (not owned).
    void setArtwork(ArtworkService* artwork) { art_.setArtwork(artwork); }
    MediaArt& art() { return art_; }
    // How often bind() changed what the tile shows.
    int binds() const { return binds_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void setLine(std::size_t line, const std::string& text, bool always = false);

    Shape shape_;
    int width_;
    Item item_;
    bool bound_ = false;
    int binds_ = 0;
    double captionScale_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Overlay overlay_;
    std::unique_ptr<Gtk::Box> lines_;
    // Caption, title, subtitle and state, each made when first needed.
    std::array<std::unique_ptr<Gtk::Label>, 4> lineLabels_;
    MediaArt art_;
    Gtk::DrawingArea decorations_;  // favourite badge, progress bar, title strip
};

}  // namespace zuno
