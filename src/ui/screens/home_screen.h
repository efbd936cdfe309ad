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
#include <gtkmm/popover.h>

#include "data/records/catalog.h"
#include "state/home_rules.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class MButton;
class ProgressRing;
class ScreenContext;
class Surface;
class WithUndo;

class HomeTopBar : public Gtk::Box {
public:
    explicit HomeTopBar(ScreenContext& context);
    void update(const AppModel& model);

private:
    ScreenContext& context_;
    Surface* downloads_ = nullptr;
    Gtk::Box* downloadIcon_ = nullptr;
    Gtk::Label* downloadsLabel_ = nullptr;
    Gtk::Label* count_ = nullptr;
    MButton* sync_ = nullptr;
    std::optional<std::string> shown_;
};

class PlaylistHomeScreen : public Screen {
public:
    PlaylistHomeScreen(ScreenContext& context, const ScreenChoice& choice);
    ~PlaylistHomeScreen() override;
    SliceMask slices() const override { return {Slice::playlists, Slice::home, Slice::downloads, Slice::sync, Slice::profiles}; }
    void update(const AppModel& model) override;
    void windowResized() override;

private:
    // What the page shows, compared before anything is rebuilt.
    struct Shown {
        std::vector<Playlist> playlists;
        std::optional<std::string> active;
        std::vector<std::string> continueIds, favoriteIds, recentIds;
        std::vector<double> continueProgress;
        bool anyDownloaded = false;
        int width = 0;
        bool operator==(const Shown&) const = default;
    };

    void rebuild(const AppModel& model);
    void addRail(Gtk::Box& column, HomeRow row, const std::vector<CatalogItem>& items);
    void openTileMenu(Surface& tile, HomeRow row, const CatalogItem& item, std::optional<std::pair<double, double>> at);

    ScreenContext& context_;
    HomeTopBar topBar_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
    WithUndo* undo_ = nullptr;
    std::optional<Shown> shown_;
    std::optional<std::string> removalShown_;
    std::unique_ptr<Gtk::Popover> menu_;
};

}  // namespace zuno
