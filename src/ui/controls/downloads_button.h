#pragma once

// DownloadsButton: the home top bar's way to the downloads screen: a surface with a 22-pixel
// icon area holding the download icon; while downloads are pending, a ring of the active
// download's fraction (turning without a value while that is not known) round a smaller icon,
// and a pill with the pending count. The label "Downloads" shows from a window width of 640;
// the accessible name is "Downloads", then " · " and the count while any are pending. The owner
// gives the action. setState() with unchanged values touches nothing. Main loop only.

#include <functional>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "ui/controls/m_icon.h"
#include "ui/controls/progress_ring.h"
#include "ui/controls/surface.h"

namespace zuno {

class DownloadsButton : public Surface {
public:
    static constexpr double labelMinWidth = 640;

    explicit DownloadsButton(std::function<void()> action);

    // `activeFraction`: the fraction done of the download being transferred (none while it is
    // unknown or nothing transfers).
    void setState(int pendingCount, std::optional<double> activeFraction, double windowWidth);
    int pendingCount() const { return pending_; }
    const ProgressRing& ring() const { return ring_; }

private:
    int pending_ = -1;
    std::optional<double> fraction_;
    bool labelShown_ = false;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Overlay iconArea_;
    Gtk::Box iconRoom_;
    ProgressRing ring_;
    MIcon icon_;
    MIcon smallIcon_;
    Gtk::Label label_;
    Gtk::Label pill_;
};

}  // namespace zuno
