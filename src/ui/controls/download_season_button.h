#pragma once

// DownloadSeasonButton: what the season button offers for the selected season (or every
// episode), from DownloadViewRules::season: the done and downloading forms open the downloads
// screen, the queue form hands the selection to the queue. The owner gives both actions.
// setOffer() with an unchanged offer touches nothing. Main loop only.

#include <functional>
#include <vector>

#include "ui/controls/download_view_rules.h"
#include "ui/controls/m_button.h"

namespace zuno {

class DownloadSeasonButton : public MButton {
public:
    DownloadSeasonButton(std::function<void(const std::vector<CatalogItem>&)> queue,
                         std::function<void()> showDownloads);

    void setOffer(const SeasonDownload& offer);
    const SeasonDownload& offer() const { return offer_; }

private:
    void run();

    std::function<void(const std::vector<CatalogItem>&)> queue_;
    std::function<void()> showDownloads_;
    SeasonDownload offer_;
    bool set_ = false;
};

}  // namespace zuno
