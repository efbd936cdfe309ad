#pragma once

// ProviderBrowserScreen: one playlist's catalog by library: the library tabs, the filter field,
// the categories (a panel at the start edge in the widest windows, else a drawer), and the
// titles of the choice as a poster grid or, for live channels, the channel list with its
// preview panel and guide. What is browsed lives in the model; the screen keeps only its view
// flags (the filter field opened, the collapsed header). Main loop only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/revealer.h>

#include "state/app_model_state.h"
#include "state/browse_header_rules.h"
#include "ui/controls/virtual_grid.h"
#include "ui/screens/browser_rules.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class BackHandler;
class ChoiceSheet;
class LiveChannels;
class MButton;
class MTextField;
class ScreenContext;
class SideSheet;

class ProviderBrowserScreen : public Screen {
public:
    ProviderBrowserScreen(ScreenContext& context, const ScreenChoice& choice);
    ~ProviderBrowserScreen() override;

    SliceMask slices() const override {
        return {Slice::browse, Slice::guide, Slice::home, Slice::settings, Slice::playlists, Slice::detail};
    }
    void update(const AppModel& model) override;
    void windowResized() override;

    // "{playlist}:{library}:{category}:{query}:{favourites}:{history}": a new key is a new list.
    static std::string browseKey(const AppState& state);

    // What the layout tests and benchmarks look at.
    const BrowserLayout& layout() const { return layout_; }
    VirtualGrid* posterGrid() { return grid_.get(); }
    LiveChannels* channels() { return channels_.get(); }
    Gtk::Widget* categoryPanel() { return panel_.get(); }
    Gtk::Widget* tabs() { return tabs_; }
    Gtk::Widget* navigationBar() { return bar_; }
    bool drawerOpen() const;
    void openDrawer();
    bool headerHidden() const { return header_.hidden; }
    // A scroll of the content list to `offset`, as its scrollbar reports it.
    void noteContentScroll(double offset, double extent);

private:
    struct Drawn {
        std::string key;
        std::optional<SharedValue<std::vector<CatalogItem>>> items;
        bool failed = false;
        SharedValue<std::set<std::string>> favorites;
        bool operator==(const Drawn&) const = default;
    };

    void arrange();
    void buildHeader();
    Gtk::Widget* makeTabs();
    MButton* makeCategoryButton();
    MTextField* makeFilterField();
    std::unique_ptr<Gtk::Widget> makeCategoryList(bool inDrawer);
    void drawContent(const AppState& state, bool rebuild);
    void makePosterGrid(const AppState& state);
    void bindPoster(Gtk::Widget& tile, std::size_t index);
    // Binds the tiles on show again (favourite marks), leaving the focus where it is.
    void refreshPosters();
    void toggleSearch();
    void showFilter(bool focus);
    void openSort();
    void ignoreHeaderFor300ms();

    ScreenContext& context_;
    BrowserLayout layout_;
    bool searchOpen_ = false;
    HeaderScroll header_;
    long long ignoreUntil_ = 0;
    bool rebase_ = false;
    std::string lastKey_;
    std::optional<Drawn> drawn_;
    std::optional<std::string> lastCategories_;

    Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box main_{Gtk::ORIENTATION_VERTICAL, 12};
    std::unique_ptr<Gtk::Widget> panel_;
    Gtk::Revealer collapsible_;
    std::unique_ptr<Gtk::Box> headerBox_;
    Gtk::Widget* bar_ = nullptr;
    Gtk::Widget* tabs_ = nullptr;
    MButton* categoryButton_ = nullptr;
    MButton* searchButton_ = nullptr;
    MTextField* filter_ = nullptr;
    Gtk::Box filterRow_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    std::unique_ptr<Gtk::Widget> state_;
    std::unique_ptr<VirtualGrid> grid_;
    std::vector<Gtk::Widget*> posters_;  // every tile the grid made; it owns them
    std::unique_ptr<LiveChannels> channels_;
    std::unique_ptr<SideSheet> drawer_;
    std::unique_ptr<ChoiceSheet> sort_;
    std::unique_ptr<BackHandler> back_;
    sigc::connection afterFrame_, scrolled_;
};

}  // namespace zuno
