#pragma once

// LivePreview: the small 16:9 picture of the highlighted channel beside the live channel list,
// without controls. The channel's logo (or its placeholder) shows until the channel's first
// frame plays; once shown, the last picture stays while the stream rebuffers or reconnects; a
// spinner while it loads and a pill when it cannot be previewed. Main loop only.
//
// For the channel list that hosts it:
//   LivePreview preview(engine, clock, resolve, hold);  // resolve: the model's resolveStream;
//                                                      // hold: the model's setPreviewPlaylist
//   preview.set(channel, active);   // on every highlight change and when the list (un)maps
//   preview.stop();                 // before the full player opens (a provider's one connection)
// A click on a channel previews or plays as PlaybackRules::livePreviewTap decides. With an engine
// that cannot play (its library is missing or broken) every channel shows the failure pill.

#include <gtkmm/aspectframe.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "player/live_preview_controller.h"
#include "player/video_surface.h"
#include "ui/controls/media_art.h"
#include "ui/controls/spinner.h"

namespace zuno {

class LivePreview : public Gtk::AspectFrame {
public:
    LivePreview(PlaybackEngine& engine, Clock& clock, LivePreviewController::ResolveStream resolve,
                LivePreviewController::HoldDownloads hold = {});
    ~LivePreview() override;

    // Shows the channel's logo at once, whether it plays or not.
    void set(std::optional<CatalogItem> channel, bool active);
    // Where the logo's picture comes from (none: its placeholder drawing).
    void setArtwork(ArtworkService* artwork) { logo_.setArtwork(artwork); }
    void stop() { controller_.stop(); }

    LivePreviewController& controller() noexcept { return controller_; }
    // The engine's view; none when the engine cannot play.
    VideoSurface* video() noexcept { return video_.get(); }

private:
    void redraw();

    LivePreviewController controller_;
    Gtk::Overlay overlay_;
    Gtk::Box cover_;
    Gtk::AspectFrame logoFrame_;
    MediaArt logo_{10};
    std::unique_ptr<VideoSurface> video_;
    bool unavailable_ = false;
    Spinner spinner_{36};
    Gtk::Label failed_;
};

}  // namespace zuno
