#pragma once

// OfflineSeriesScreen (route `offlineSeries`): the downloaded episodes of one series, in
// season and episode order, each playable or controllable where it stands, and "Remove all
// episodes", which goes back once they are gone. Rows are kept across updates, so the focus
// stays on an episode while the others download. Main loop only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/label.h>

#include "ui/controls/eyebrow.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/state_message.h"
#include "ui/screens/download_rows.h"
#include "ui/screens/screen.h"

namespace zuno {

class OfflineSeriesScreen : public Screen {
public:
    // `parentId`: the series' catalog id.
    OfflineSeriesScreen(ScreenContext& context, std::string parentId);
    ~OfflineSeriesScreen() override;

    void update(const AppModel& model) override;
    void windowResized() override;

private:
    void showEmpty();
    void showSeries();
    void removeAll();

    ScreenContext& context_;
    std::string parentId_;
    std::optional<bool> hadEpisodes_;
    bool drawn_ = false;
    std::vector<Download> drawnEpisodes_;
    DownloadActivity drawnActivity_;
    std::vector<PlaybackProgress> drawnProgress_;
    std::vector<Download> episodes_;
    std::string seriesTitle_;

    std::unique_ptr<NavBar> nav_;
    std::unique_ptr<StateMessage> empty_;
    std::unique_ptr<MButton> emptyBack_;
    Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 24};
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 24};
    MediaArt poster_{12};
    Gtk::Box headerTexts_{Gtk::ORIENTATION_VERTICAL, 8};
    Eyebrow eyebrow_;
    Gtk::Label title_, summary_;
    Gtk::Box rowsBox_{Gtk::ORIENTATION_VERTICAL, 10};
    KeyedRows<EpisodeDownloadRow> rows_{rowsBox_};
    MButton removeAll_;
    std::unique_ptr<PageScroll> scroll_;
};

}  // namespace zuno
