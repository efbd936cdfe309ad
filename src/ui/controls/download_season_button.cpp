/*
 * Keeps the latest season offer and acts on it when pressed. setOffer() updates the label, icon
 * and enabled state, and run() reads the stored offer at the moment of activation.
 */
#include "ui/controls/download_season_button.h"

namespace zuno {

DownloadSeasonButton::DownloadSeasonButton(std::function<void(const std::vector<CatalogItem>&)> queue,
                                           std::function<void()> showDownloads)
    : MButton("", [this] { run(); }, Options{.kind = ButtonKind::secondary, .icon = IconName::download}),
      queue_(std::move(queue)), showDownloads_(std::move(showDownloads)) {}

void DownloadSeasonButton::setOffer(const SeasonDownload& offer) {
    const bool same = set_ && offer.kind == offer_.kind && offer.icon == offer_.icon && offer.label == offer_.label &&
                      offer.episodes.size() == offer_.episodes.size();
    // Stored even when it looks the same, because the comparison covers only the number of
    // episodes: run() must queue the newest list.
    offer_ = offer;
    if (same) return;
    set_ = true;
    setLabel(offer.label);
    setIcon(offer.icon);
    // A season without episodes has nothing to queue.
    setEnabled(offer.kind != SeasonDownload::Kind::queue || !offer.episodes.empty());
}

void DownloadSeasonButton::run() {
    if (offer_.kind == SeasonDownload::Kind::queue) {
        if (queue_) queue_(offer_.episodes);
    } else if (showDownloads_) {
        showDownloads_();
    }
}

}  // namespace zuno
