#pragma once

// DetailScreen: the page of one movie, series or episode: backdrop, poster, title and facts, the
// action bar (play or resume, favourite, download, trailer, the metadata page, refresh) with
// what does not fit in a "more" menu, and, as the model provides them, a series' episodes by
// season, key crew, cast, more titles of the lead actor and director, related titles of the
// playlist and the metadata attribution. Everything comes from the model's state and every
// action calls the model. The screen keeps only the season chosen and where the focus goes
// after the first frame. Main loop only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "state/app_model_state.h"
#include "ui/controls/m_button.h"
#include "ui/controls/media_art.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/rail.h"
#include "ui/screens/detail_rules.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class ScreenContext;

class DetailScreen : public Screen {
public:
    DetailScreen(ScreenContext& context, const ScreenChoice& choice);
    ~DetailScreen() override;

    SliceMask slices() const override {
        return {Slice::detail, Slice::settings, Slice::playlists, Slice::home, Slice::downloads, Slice::profiles};
    }
    void update(const AppModel& model) override;
    void windowResized() override;

    // The keys under which the page's controls are remembered for the way back.
    static std::string castKey(const MediaCredit& credit) { return "cast-" + std::to_string(credit.id); }
    static std::string crewKey(const MediaCredit& credit) {
        return "crew-" + std::to_string(credit.id) + "-" + credit.role;
    }
    static std::string episodeKey(const CatalogItem& episode) { return "episode-" + episode.id.str(); }

    // The rail of the episodes (for tests and the benchmark).
    Rail& episodeRail() { return episodes_; }

private:
    struct Page;

    void draw();
    void drawHeader(const Page& page);
    void drawBar(const Page& page);
    void drawStates(const Page& page);
    void drawEpisodes(const Page& page);
    void drawCrew(const Page& page);
    void fillEpisode(Gtk::Box& slot, const CatalogItem& episode);
    std::optional<std::string> railStartId() const;
    void drawCast(const Page& page);
    void drawPeople(const Page& page);
    void drawRelated(const Page& page);
    void drawFooter(const Page& page);
    void afterFirstFrame();
    void chooseSeason(std::optional<int> season);
    // Remembers `key` as the control to come back to, then runs `open`.
    void openFrom(const std::string& key, const std::function<void()>& open);
    Gtk::Widget* widgetForKey(const std::string& key);
    void centre(Gtk::Widget& widget);
    void openLink(const std::string& address);

    ScreenContext& context_;
    std::string itemId_;
    std::optional<std::string> returnKey_;
    bool returnTaken_ = false;
    bool returnApplied_ = false;
    bool episodeFocusApplied_ = false;
    bool railPlaced_ = false;
    std::vector<CatalogItem> shownEpisodes_;  // of the season shown, in the rail's order
    CatalogItem seriesItem_;
    int episodeWidth_ = 208;
    bool episodeDownloads_ = false;
    std::optional<int> chosenSeason_;
    bool seasonChosen_ = false;
    std::string drawnBar_;
    std::string drawnCrew_;
    std::string drawnSeasons_;
    sigc::connection afterFrame_;
    Gtk::Widget* centred_ = nullptr;  // the control the focus came back to, kept in the middle
    double centredAt_ = 0;

    Gtk::ScrolledWindow scroll_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Overlay header_;
    MediaArt backdrop_{0};
    Gtk::DrawingArea shade_;
    Gtk::Box headerContent_{Gtk::ORIENTATION_VERTICAL, 0};
    NavBar bar_;
    Gtk::Box posterRow_{Gtk::ORIENTATION_HORIZONTAL, 32};
    MediaArt poster_{16};
    Gtk::Box facts_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label kind_;
    Gtk::Label title_;
    Gtk::Label factsLine_;
    Gtk::Box about_{Gtk::ORIENTATION_VERTICAL, 10};  // tagline and overview, in the header or the body
    Gtk::Label tagline_;
    Gtk::Label overviewLabel_;
    Gtk::Label overview_;
    Gtk::Box headCrew_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box actions_{Gtk::ORIENTATION_VERTICAL, 12};  // the bar and the resume line
    Gtk::Box actionRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box resumeLine_{Gtk::ORIENTATION_HORIZONTAL, 12};
    ProgressBarM resumeBar_{0.0, 4, 0xFFFF5C7A, 0x33FFFFFF};
    Gtk::Label minutesLeft_;
    std::vector<std::unique_ptr<Gtk::Widget>> barWidgets_;

    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 28};
    Gtk::Label fetching_;
    Gtk::Label metadataError_;
    ProgressBarM detailsBar_{std::nullopt, 3, 0xFFFF5C7A, 0x22FFFFFF};
    Gtk::Box detailsError_{Gtk::ORIENTATION_VERTICAL, 0};
    std::unique_ptr<Gtk::Widget> detailsBanner_;
    std::unique_ptr<MButton> retry_;
    Gtk::Box episodeSection_{Gtk::ORIENTATION_VERTICAL, 14};
    Gtk::Box episodeHead_{Gtk::ORIENTATION_HORIZONTAL, 16};
    Gtk::Label episodesTitle_;
    Gtk::Box seasonChips_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::unique_ptr<Gtk::Widget> seasonDownload_;
    Gtk::Label downloadHint_;
    Gtk::Box noEpisodes_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label noEpisodesText_;
    Rail episodes_;
    Gtk::Box crewSection_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label crewTitle_;
    Gtk::Box crewChips_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::ScrolledWindow crewScroll_;
    Rail cast_;
    Gtk::Box peopleRails_{Gtk::ORIENTATION_VERTICAL, 28};
    std::vector<std::unique_ptr<Rail>> people_;
    std::vector<std::unique_ptr<MButton>> seeAll_;
    Gtk::Box relatedRails_{Gtk::ORIENTATION_VERTICAL, 28};
    std::vector<std::unique_ptr<Rail>> related_;
    Gtk::Box attribution_{Gtk::ORIENTATION_HORIZONTAL, 12};
    std::unique_ptr<Gtk::Widget> tmdbLogo_;
    Gtk::Label notEndorsed_;
    Gtk::Label providerLibrary_;
    std::unique_ptr<MButton> nextEpisode_;
};

}  // namespace zuno
