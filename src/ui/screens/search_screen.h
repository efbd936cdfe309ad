#pragma once

// SearchScreen: the search of the playlist as the user types: the field, then people from the
// metadata server, matching categories, movies, series and channels. The query, the results and
// the people live in the model, which also waits for pauses in the typing; the screen only
// draws them, so leaving for a result and coming back shows the same search with the focus on
// the result that was opened. Main loop only.

#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "data/storage/poster_size_rules.h"
#include "state/app_model_state.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/rail.h"
#include "ui/controls/screen_header.h"
#include "ui/controls/state_message.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class ScreenContext;

class SearchScreen : public Screen {
public:
    SearchScreen(ScreenContext& context, const ScreenChoice& choice);
    ~SearchScreen() override;

    SliceMask slices() const override { return {Slice::search, Slice::settings, Slice::playlists}; }
    void update(const AppModel& model) override;

    // Control keys, stored under "search" in the model's return focus before a result opens.
    static std::string titleKey(const CatalogItem& item) { return "search-title-" + item.id.str(); }
    static std::string categoryKey(const Category& category) { return "search-category-" + category.id; }
    static std::string personKey(const PersonResult& person) { return "search-person-" + std::to_string(person.id); }

private:
    // What one drawing depends on; the screen redraws a part only when its share changed.
    struct Drawn {
        SearchView view;
        std::string playlistName;
        PosterSize posterSize = PosterSize::standard;
        bool peopleApply = false;
        bool operator==(const Drawn&) const = default;
    };

    void drawStatus(const Drawn& now);
    void drawPeople(const Drawn& now);
    void drawCategories(const Drawn& now);
    void drawTitles(Rail& rail, const std::vector<SearchHit>& hits, const Drawn& now);
    void drawChannels(const Drawn& now);
    // Remembers `controlKey` as the control to come back to, then runs `open`.
    void openResult(const std::string& controlKey, const std::function<void()>& open);
    // Once per screen, after the frame: the remembered result takes the focus, scrolled to the
    // middle of the view.
    void restoreFocus();
    Gtk::Widget* widgetForKey(const std::string& key);

    ScreenContext& context_;
    std::optional<std::string> returnKey_;
    bool returnApplied_ = false;
    std::optional<Drawn> drawn_;
    sigc::connection afterFrame_;

    Gtk::ScrolledWindow scroll_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 24};
    NavBar bar_;
    ScreenHeader heading_;
    MTextField field_;
    Gtk::Label hint_;
    ProgressBarM searching_{std::nullopt, 4, 0xFFFF5C7A, 0x33FFFFFF};
    StateMessage noResults_;

    Gtk::Box people_{Gtk::ORIENTATION_VERTICAL, 12};
    Rail peopleRail_;
    Gtk::Box peopleStatus_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label peopleHeading_;
    Gtk::Label peopleText_;
    ProgressBarM peopleBar_{std::nullopt, 4, 0xFFFF5C7A, 0x33FFFFFF};
    MButton peopleRetry_;

    Gtk::Box categories_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label categoriesHeading_;
    Gtk::FlowBox categoryChips_;
    std::vector<Category> drawnCategories_;

    Rail movies_;
    Rail series_;
    Rail channels_;
};

}  // namespace zuno
