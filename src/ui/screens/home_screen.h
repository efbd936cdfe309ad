#pragma once

// The home screen of a profile and its top bar: with no playlists the first-playlist page;
// otherwise the active playlist with its actions (or the playlists to choose from), then the
// continue-watching, favourites and recently-watched rails with their tile menus and the
// five-second undo of a removal. The top bar leads to the profiles, downloads, sync and
// settings. Main loop only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "data/records/catalog.h"
#include "state/home_rules.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class DownloadsButton;
class MButton;
class PopupMenu;
class Rail;
class ScreenContext;
class Surface;
class WithUndo;

class HomeTopBar : public Gtk::Box {
public:
    explicit HomeTopBar(ScreenContext& context);
    void update(const AppModel& model);
    // Follows the window's width class: below the compact width the buttons show icons only.
    void windowResized();

private:
    void build();

    ScreenContext& context_;
    bool compact_ = false;
    DownloadsButton* downloads_ = nullptr;
    MButton* sync_ = nullptr;
    std::optional<SyncPhase> syncPhase_;
};

class PlaylistHomeScreen : public Screen {
public:
    PlaylistHomeScreen(ScreenContext& context, const ScreenChoice& choice);
    ~PlaylistHomeScreen() override;
    SliceMask slices() const override { return {Slice::playlists, Slice::home, Slice::downloads, Slice::sync, Slice::profiles}; }
    void update(const AppModel& model) override;
    void windowResized() override;

private:
    // What the page's upper part shows, compared before it is built again.
    struct Shown {
        std::vector<Playlist> playlists;
        std::optional<std::string> active;
        bool anyDownloaded = false;
        int width = 0;
        bool operator==(const Shown&) const = default;
    };

    void rebuild(const AppModel& model);
    // The rows' tiles: kept for the titles that stay (with the focus), made for new ones.
    void updateRails(const AppModel& model);
    void openTileMenu(Surface& tile, HomeRow row, const CatalogItem& item, std::optional<std::pair<double, double>> at);

    ScreenContext& context_;
    HomeTopBar topBar_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
    std::vector<std::pair<HomeRow, Rail*>> rails_;
    WithUndo* undo_ = nullptr;
    std::optional<Shown> shown_;
    std::optional<std::string> removalShown_;
    std::unique_ptr<PopupMenu> menu_;
    // The row and title of the tile the menu belongs to.
    HomeRow menuRow_ = HomeRow::continueWatching;
    std::string menuItemId_;
};

}  // namespace zuno
