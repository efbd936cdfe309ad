#include "player/live_preview.h"

#include <atkmm/object.h>

#include "player/playback_style.h"
#include "ui/strings/strings.h"
#include "ui/theme/theme.h"

namespace zuno {

LivePreview::LivePreview(PlaybackEngine& engine, Clock& clock, LivePreviewController::ResolveStream resolve,
                         LivePreviewController::HoldDownloads hold)
    : Gtk::AspectFrame("", 0.5, 0.5, 16.0f / 9.0f, false),
      controller_(engine, clock, std::move(resolve), std::move(hold)),
      logoFrame_("", 0.5, 0.5, 16.0f / 9.0f, false) {
    set_shadow_type(Gtk::SHADOW_NONE);
    addPlaybackStyle(overlay_, playbackStyle::preview);
    add(overlay_);
    // The logo: a 16:9 box of 34 % of the panel's width, centred.
    logoFrame_.set_shadow_type(Gtk::SHADOW_NONE);
    logoFrame_.add(logo_);
    logoFrame_.set_halign(Gtk::ALIGN_CENTER);
    logoFrame_.set_valign(Gtk::ALIGN_CENTER);
    overlay_.add(logoFrame_);
    overlay_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        const int width = static_cast<int>(allocation.get_width() * 0.34);
        if (logoFrame_.get_width() != width) logoFrame_.set_size_request(width, width * 9 / 16);
    });
    // The picture says nothing to assistive technology.
    video_.get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
    video_.setSubtitlesShown(false);
    overlay_.add_overlay(video_);
    spinner_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_valign(Gtk::ALIGN_CENTER);
    overlay_.add_overlay(spinner_);
    failed_.set_text(currentStrings().previewFailed);
    failed_.get_style_context()->add_class(theme::styleClass(type::caption));
    addPlaybackStyle(failed_, playbackStyle::pill);
    failed_.set_valign(Gtk::ALIGN_END);
    failed_.set_halign(Gtk::ALIGN_CENTER);
    failed_.set_margin_bottom(12);
    failed_.set_margin_start(12);
    failed_.set_margin_end(12);
    overlay_.add_overlay(failed_);
    show_all();
    controller_.onChange([this] { redraw(); });
    redraw();
}

LivePreview::~LivePreview() {
    controller_.onChange(nullptr);
    video_.setSession(nullptr);
}

void LivePreview::redraw() {
    const auto state = controller_.state();
    if (const auto& channel = controller_.channel()) {
        logo_.setSource(channel->artworkUrl ? channel->artworkUrl->str() : "", channel->artSeed);
    }
    video_.setSession(controller_.session());
    video_.set_opacity(controller_.shown() && state != PreviewState::failed ? 1.0 : 0.0);
    spinner_.set_visible(state == PreviewState::loading);
    failed_.set_visible(state == PreviewState::failed);
}

}  // namespace zuno
