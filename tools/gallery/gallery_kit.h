#pragma once

// The gallery's kit page: the pieces screens are assembled from (rails with their tiles, the
// keyed lists under them, sheets, cards and menus, message states, grids and bars) in their
// states, in the real theme and the current interface language.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include "gallery_page.h"
#include "ui/artwork/artwork_service.h"

namespace zuno {

class ArtTile;
class MButton;
class PopupMenu;
class Rail;
class SideSheet;

class KitWindow : public GalleryPage {
public:
    explicit KitWindow(int width);
    ~KitWindow() override;

    Gtk::Window* prepareForPicture(const std::string& open) override;
    bool opens(const std::string& open) const override;

    // The rails, first to last.
    const std::vector<Rail*>& rails() const { return rails_; }

private:
    void buildRails(Gtk::Box& column);
    void buildOverlays(Gtk::Box& column);
    void buildLayout(Gtk::Box& column);
    Gtk::Window* openCard();
    Gtk::Box& section(Gtk::Box& column, std::string_view title);


    int width_;
    // The page's pictures are local files; nothing is fetched.
    ArtworkService artwork_{nullptr, ArtworkService::defaultDiskDir()};
    std::vector<Rail*> rails_;
    Gtk::Overlay layer_;
    std::unique_ptr<SideSheet> sheet_;
    std::unique_ptr<PopupMenu> menu_;
    MButton* sheetButton_ = nullptr;
    ArtTile* menuTile_ = nullptr;
};

}  // namespace zuno
