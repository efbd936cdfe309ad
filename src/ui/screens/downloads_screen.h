#pragma once

// DownloadsScreen (route `downloads`): what is stored on this computer and the queue. The tabs
// Movies, Series and Queue (with the pending count), the storage used, and the chosen tab as
// one focus group. Every part is brought up to date in place: posters and rows whose download
// survives an update keep their widgets, so the focus stays where the user left it while the
// queue reports its progress. Main loop only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "ui/controls/m_tab.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/screen_header.h"
#include "ui/controls/state_message.h"
#include "ui/controls/tab_track.h"
#include "ui/screens/download_rows.h"
#include "ui/screens/screen.h"

namespace zuno {

class DownloadsScreen : public Screen {
public:
    DownloadsScreen(ScreenContext& context, std::string key);
    ~DownloadsScreen() override;

    void update(const AppModel& model) override;
    void windowResized() override;

private:
    // A grid of posters keyed by download or series id, shown in place of an empty state.
    struct PosterGrid {
        Gtk::FlowBox flow;
        std::map<std::string, std::unique_ptr<DownloadPoster>> posters;
        std::vector<std::string> order;
    };
    void updateTabs(const AppModel& model);
    void showTab(DownloadTab tab);
    void updateMovies(const AppModel& model);
    void updateSeries(const AppModel& model);
    void updateQueue(const AppModel& model);
    void syncGrid(const std::vector<std::string>& keys, const std::vector<DownloadPoster::Look>& looks,
                  const std::function<void(const std::string&)>& open);
    void showEmpty(IconName icon, const std::string& title, const std::string& body);
    int posterWidth() const;

    ScreenContext& context_;
    std::unique_ptr<NavBar> nav_;
    Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 20};
    ScreenHeader header_;
    Gtk::Box tabsRow_{Gtk::ORIENTATION_HORIZONTAL, 20};
    TabTrack tabs_;
    MTab moviesTab_, seriesTab_, queueTab_;
    Gtk::Label storage_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 16};
    std::unique_ptr<PageScroll> scroll_;

    std::optional<DownloadTab> shownTab_;
    bool drawn_ = false;
    SharedValue<std::vector<Download>> drawnDownloads_;
    DownloadActivity drawnActivity_;
    SharedValue<std::vector<PlaybackProgress>> drawnProgress_;  // every profile's
    std::optional<std::string> drawnProfileId_;

    std::unique_ptr<PosterGrid> grid_;
    std::unique_ptr<StateMessage> empty_;

    // The queue tab.
    Gtk::Box queue_{Gtk::ORIENTATION_VERTICAL, 14};
    MButton pauseAll_, resumeAll_;
    ActiveDownloadCard card_;
    Gtk::Label upNextHeading_, attentionHeading_;
    QueueRowList upNext_, attention_;
    bool queueShown_ = false;
};

}  // namespace zuno
