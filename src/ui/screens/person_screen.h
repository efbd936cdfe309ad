#pragma once

// PersonScreen: one actor, director, writer or producer: picture, name, department, how many of
// their titles the playlist holds, a link to their page on the metadata site, and a grid of
// those titles that chips narrow by kind and department. The model loads and matches the
// filmography; the screen draws the model's person view and keeps only its filter. Coming back
// from a title builds a fresh screen, so the filter starts at All again while the focus returns
// to the title that was opened. Main loop only.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "data/storage/poster_size_rules.h"
#include "state/app_model_state.h"
#include "ui/controls/m_button.h"
#include "ui/controls/media_art.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/state_message.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class ScreenContext;

// The pure rules of the person page: which chips it offers, which titles a chip keeps, and the
// facts line.
struct PersonPageRules {
    // The departments a chip can narrow to, in the order the chips show them.
    static const std::vector<std::string>& departments();
    static std::vector<ContentKind> kindsPresent(const std::vector<FilmographyTitle>& titles);
    static std::vector<std::string> departmentsPresent(const std::vector<FilmographyTitle>& titles);
    // No filter keeps every title; otherwise a title whose kind name or one of whose departments
    // is the filter.
    static bool passes(const FilmographyTitle& title, const std::optional<std::string>& filter);
    static bool showsChips(const std::vector<FilmographyTitle>& titles);
};

class PersonScreen : public Screen {
public:
    PersonScreen(ScreenContext& context, const ScreenChoice& choice);
    ~PersonScreen() override;

    SliceMask slices() const override { return {Slice::person, Slice::settings, Slice::playlists}; }
    void update(const AppModel& model) override;
    void windowResized() override;

    static std::string tileKey(const CatalogItem& item) { return "person-" + item.id.str(); }

private:
    struct Drawn {
        PersonView view;
        std::string playlistName;
        PosterSize posterSize = PosterSize::standard;
        std::optional<std::string> filter;
        int width = 0;
        bool operator==(const Drawn&) const = default;
    };

    void draw();
    void drawHeader(const Drawn& now);
    void drawChips(const Drawn& now);
    void drawState(const Drawn& now);
    void drawGrid(const Drawn& now);
    void setFilter(std::optional<std::string> filter);
    void restoreFocus();
    int availableWidth() const;

    ScreenContext& context_;
    std::optional<std::string> filter_;
    std::optional<std::string> returnKey_;
    bool returnTaken_ = false;
    bool returnApplied_ = false;
    std::optional<Drawn> drawn_;
    sigc::connection afterFrame_;

    Gtk::ScrolledWindow scroll_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 24};
    NavBar bar_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 24};
    MediaArt picture_{12};
    Gtk::Box facts_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label name_;
    Gtk::Label factsLine_;
    MButton viewOnTmdb_;
    // The chips in one row that scrolls sideways when the window is too narrow for them.
    Gtk::ScrolledWindow chipScroll_;
    Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box loading_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label loadingText_;
    ProgressBarM loadingBar_{std::nullopt, 4, 0xFFFF5C7A, 0x33FFFFFF};
    StateMessage message_;
    MButton retry_;
    Gtk::FlowBox grid_;
    std::vector<std::string> gridKeys_;
    std::optional<int> tileExtra_;
};

}  // namespace zuno
