/*
 * Turns the app model's playback state into the input of a PlaybackController and draws that
 * controller as layers over the video. Buttons, pointer and keys call the controller; it answers
 * through its redraw and focus callbacks, and redraw() then sets the layers again from its state.
 * The widgets are built once, after the controller exists and before the first redraw; only the
 * rows of the settings sheet are made anew. When the engine gives a reason why it cannot play, a
 * plain page with that reason takes the player's place.
 */
#include "ui/screens/player_screen.h"

#include <cmath>
#include <string>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "base/clock.h"
#include "data/records/playback_rules.h"
#include "player/playback_style.h"
#include "state/app_model.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/live_region.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/state_message.h"
#include "ui/input/input_mode.h"
#include "ui/screens/screen_context.h"
#include "ui/strings/format.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

void textStyle(Gtk::Label& label, const type::TextStyle& style) {
    label.get_style_context()->add_class(theme::styleClass(style));
}

// Letters are listed in both cases because Shift or Caps Lock changes the key value GDK reports.
// The arrows and the confirming keys share one value, so the controller tells them apart, where it
// needs to, by the raw key value that onKey() and onKeyRelease() send along.
PlaybackKey keyOf(guint keyval) {
    switch (keyval) {
        case GDK_KEY_AudioPlay: return PlaybackKey::mediaPlayPause;
        case GDK_KEY_AudioPause: return PlaybackKey::mediaPause;
        case GDK_KEY_AudioStop: return PlaybackKey::mediaStop;
        case GDK_KEY_AudioForward: return PlaybackKey::mediaFastForward;
        case GDK_KEY_AudioRewind: return PlaybackKey::mediaRewind;
        case GDK_KEY_AudioNext: return PlaybackKey::mediaTrackNext;
        case GDK_KEY_AudioPrev: return PlaybackKey::mediaTrackPrevious;
        case GDK_KEY_Page_Up: return PlaybackKey::pageUp;
        case GDK_KEY_Page_Down: return PlaybackKey::pageDown;
        case GDK_KEY_k: case GDK_KEY_K: return PlaybackKey::k;
        case GDK_KEY_space: return PlaybackKey::space;
        case GDK_KEY_j: case GDK_KEY_J: return PlaybackKey::j;
        case GDK_KEY_l: case GDK_KEY_L: return PlaybackKey::l;
        case GDK_KEY_m: case GDK_KEY_M: return PlaybackKey::m;
        case GDK_KEY_f: case GDK_KEY_F: return PlaybackKey::f;
        case GDK_KEY_c: case GDK_KEY_C: return PlaybackKey::c;
        case GDK_KEY_Left: case GDK_KEY_Right: case GDK_KEY_Up: case GDK_KEY_Down:
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_Select: return PlaybackKey::navigation;
        default: return PlaybackKey::other;
    }
}

// Shift and the lock keys are left out on purpose of the mask: Shift+K still counts as a plain K,
// while Ctrl+K counts as a key with a modifier.
bool withModifiers(const GdkEventKey* event) {
    return (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0;
}

}  // namespace

// Returns null when nothing is playing or there is no engine, so the caller has to cope with
// getting no screen. The engine is tested for null before it is asked for its reason, and an empty
// reason means that it can play.
std::unique_ptr<Screen> makePlayerScreen(ScreenContext& context, const ScreenChoice& choice) {
    auto& model = context.model();
    const auto& state = model.state();
    const auto& playback = state.playback;
    const auto& detail = state.detail;
    if (!playback.playing || context.playbackEngine() == nullptr) return nullptr;
    if (std::string reason = context.playbackEngine()->unavailableReason(); !reason.empty()) {
        return std::make_unique<PlayerUnavailableScreen>(context, choice.key, playback.playing->title.str(), reason);
    }
    // The input is filled once, from the state at this moment. Later model changes reach the
    // player only through update(), which passes on the preferences and the fullscreen state, so
    // another title needs another screen.
    PlaybackScreenInput input;
    input.item = *playback.playing;
    input.profileId = state.profiles.activeProfileId.value_or("");
    input.startPositionMs = playback.startPositionMs;
    input.offline = playback.playingOffline;
    input.preferences = state.settings.preferences;
    const bool episode = input.item.kind == ContentKind::EPISODE;
    if (episode) input.episodes = detail.episodes;
    // The id test keeps an episode from being offered as its own successor. Setting onNext is also
    // what makes build() pack the next button, so for films, offline playback and the last episode
    // the button is simply absent.
    if (episode && !input.offline && detail.nextEpisode && detail.nextEpisode->id != input.item.id) {
        input.nextItem = detail.nextEpisode;
        input.onNext = [&model] { model.playNextEpisode(); };
    }
    // Only the callback is set here, with no item beside it: the next episode's title and subtitle
    // are drawn on the up-next card, while the previous one is nothing more than a button.
    if (episode && !input.offline && detail.previousEpisode && detail.previousEpisode->id != input.item.id) {
        input.onPrevious = [&model] { model.playPreviousEpisode(); };
    }
    // This callback and the ones around it hold the model by reference, so the model has to
    // outlive the screen. As with the episodes, an unset callback keeps the channel buttons out of
    // the bar.
    if (model.canChangeChannel()) input.onChangeChannel = [&model](int step) { model.changeChannel(step); };
    input.onProgress = [&model](PlaybackProgress progress) { model.saveProgress(std::move(progress)); };
    input.onBack = [&model] { model.back(); };
    input.onPreferences = [&model](PlaybackPreferences preferences) { model.savePlaybackPreferences(preferences); };
    return std::make_unique<PlayerScreen>(context, choice.key, std::move(input));
}

// The order of the steps matters. The fullscreen fields are set before the input is moved into the
// controller, the view gets its session once the controller exists, build() reads the controller,
// and redraw() needs the widgets from build(). The handler given to back_ names controller_ before
// it is set, which works because it is read only when the handler runs.
PlayerScreen::PlayerScreen(ScreenContext& context, std::string key, PlaybackScreenInput input)
    : Screen(std::move(key), input.item.title.str()),
      context_(context),
      back_(*this, [this] { controller_->back(); }) {
    input.fullscreen = context.fullscreen();
    input.setFullscreen = [this](bool on) { context_.setFullscreen(on); };
    PlaybackEnvironment environment;
    // The input mode is handed over as functions and not as values, since the user can change from
    // keyboard to gamepad or pointer while the title plays.
    environment.gamepadNavigation = [] { return InputMode::gamepadNavigation(); };
    environment.keyboardNavigation = [] { return InputMode::keyboardNavigation(); };
    environment.deviceLanguage = currentLanguage();
    video_ = context.playbackEngine()->makeView();
    controller_ = std::make_unique<PlaybackController>(*context.playbackEngine(), context.clock(), std::move(input),
                                                       std::move(environment));
    mpris_ = std::make_unique<PlaybackMpris>(*controller_);
    video_->setSession(&controller_->session());
    // After the first picture the default control takes the focus.
    video_->onFrame([this] {
        // The view can report many frames, but only the first may move the focus. Without the flag
        // each new picture would pull the focus back to the default control while the user moves
        // between the buttons.
        if (firstFrameSeen_) return;
        firstFrameSeen_ = true;
        focusNode(controller_->defaultFocus());
    });
    controller_->onRedraw([this] { redraw(); });
    controller_->onFocus([this](PlaybackFocus node) { focusNode(node); });
    build();
    // Passing false connects the handler ahead of the window's own key handling, so the controller
    // sees a key before the focused button does, and a true result keeps it from that button. The
    // signals belong to the window, which outlives this screen, so the destructor has to cut them.
    keys_ = context_.window().signal_key_press_event().connect(sigc::mem_fun(*this, &PlayerScreen::onKey), false);
    keyReleases_ =
        context_.window().signal_key_release_event().connect(sigc::mem_fun(*this, &PlayerScreen::onKeyRelease), false);
    redraw();
}

// The key handlers go first, so that no key reaches a screen that is half gone. The window gets
// its default cursor back, the view lets go of the session that the controller owns, and the media
// controls, which were built on the controller, are destroyed before it.
PlayerScreen::~PlayerScreen() {
    keys_.disconnect();
    keyReleases_.disconnect();
    if (auto window = context_.window().get_window()) window->set_cursor({});
    video_->setSession(nullptr);
    mpris_.reset();
}

// Both values go to the controller before the redraw, because redraw() reads the preferences back
// from it.
void PlayerScreen::update(const AppModel& model) {
    controller_->setPreferences(model.state().settings.preferences);
    controller_->setFullscreenState(context_.fullscreen());
    redraw();
}

// Runs once, from the constructor. What depends on the title, such as live or not and which
// callbacks are set, is decided here for the life of the screen; what changes during playback is
// left to redraw(). Overlay children added later lie above earlier ones, so the dim covers the
// bars, the sheet lies on the dim, and the error and up-next cards come on top of both.
void PlayerScreen::build() {
    const auto& S = currentStrings();
    const bool live = controller_->live();
    auto& c = *controller_;
    addPlaybackStyle(*this, playbackStyle::player);
    set_can_focus(true);
    set_hexpand(true);
    set_vexpand(true);
    pack_start(overlay_, true, true);

    videoEvents_.add(*video_);
    videoEvents_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK);
    // Returning false lets the motion event travel on to other handlers; the controller only needs
    // to know that the pointer moved.
    videoEvents_.signal_motion_notify_event().connect([this](GdkEventMotion*) {
        controller_->pointerMoved();
        return false;
    });
    videoEvents_.signal_button_press_event().connect([this](GdkEventButton* event) {
        // For a double click GDK sends two ordinary presses and then an extra double-press event.
        // The type test drops the extra one, so a double click calls clickVideo() twice and not
        // three times. A press of any button still moves the focus to the screen itself.
        if (event->type == GDK_BUTTON_PRESS && event->button == 1) controller_->clickVideo();
        grab_focus();
        return true;
    });
    overlay_.add(videoEvents_);

    spinner_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_valign(Gtk::ALIGN_CENTER);
    overlay_.add_overlay(spinner_);

    // Top bar: back, the title and the lines beneath it.
    backButton_ = std::make_unique<RoundButton>(IconName::chevronLeft, S.back, [this] { controller_->back(); });
    topBar_.pack_start(*backButton_, false, false);
    for (auto* label : {&title_, &subtitle_, &episodeCount_, &season_, &offline_}) {
        label->set_halign(Gtk::ALIGN_START);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        titles_.pack_start(*label, false, false);
    }
    textStyle(title_, type::titleLarge);
    textStyle(subtitle_, type::bodyMedium);
    textStyle(episodeCount_, type::caption);
    textStyle(season_, type::caption);
    textStyle(offline_, type::caption);
    addPlaybackStyle(offline_, playbackStyle::offline);
    title_.set_text(c.input().item.title.str());
    topBar_.pack_start(titles_, true, true);
    topBar_.set_valign(Gtk::ALIGN_START);
    addPlaybackStyle(topBar_, playbackStyle::bar);
    overlay_.add_overlay(topBar_);

    // Centre: seek back, the large play button, seek forward (not for live channels).
    seekBack_ = std::make_unique<RoundButton>(IconName::seekBack, S.seekBack10, [this] { controller_->seekBy(-10'000); });
    playButton_ = std::make_unique<RoundButton>(IconName::play, S.play, [this] { controller_->togglePlay(); },
                                                RoundButton::Options{.active = true, .size = 80, .iconSize = 40});
    seekForward_ =
        std::make_unique<RoundButton>(IconName::seekForward, S.seekForward10, [this] { controller_->seekBy(10'000); });
    centre_.pack_start(*seekBack_, false, false);
    centre_.pack_start(*playButton_, false, false);
    centre_.pack_start(*seekForward_, false, false);
    // Down from the centre row goes to the timeline when it can seek, else to the bar's entry.
    centre_.signal_key_press_event().connect([this](GdkEventKey* event) {
        // The event arrives here from the focused button, and only when onKey() has not used it
        // already. Returning false for the other keys leaves Left and Right to GTK's normal focus
        // movement along the row.
        if (event->keyval != GDK_KEY_Down) return false;
        focusNode(controller_->seekable() ? PlaybackFocus::timeline : controller_->toolbarEntry());
        return true;
    });
    centre_.set_halign(Gtk::ALIGN_CENTER);
    centre_.set_valign(Gtk::ALIGN_CENTER);
    overlay_.add_overlay(centre_);

    // Bottom bar: the time line and the buttons.
    addPlaybackStyle(time_, playbackStyle::time);
    textStyle(time_, type::label);
    // The timeline knows nothing of the controller; it reports through these actions. Its up and
    // down actions go through focusNode(), so a target that is hidden at that moment gives the
    // focus to the screen and not to an invisible button.
    timeline_ = std::make_unique<PlaybackTimeline>(
        S.playbackPosition,
        PlaybackTimeline::Actions{.scrub = [this](int direction) { controller_->scrubPress(direction); },
                                  .commit = [this] { controller_->commitScrub(); },
                                  .dragBegin = [this] { controller_->beginDrag(); },
                                  .dragTo = [this](double fraction) { controller_->dragTo(fraction); },
                                  .dragEnd = [this] { controller_->endDrag(); },
                                  .up = [this] { focusNode(PlaybackFocus::play); },
                                  .down = [this] { focusNode(controller_->toolbarEntry()); }});
    timeline_->setKeyboardNavigation([] { return InputMode::keyboardNavigation(); });
    unavailable_.set_text(live ? "● " + S.liveSeekingUnavailable : S.timelineUnavailable);
    if (live) addPlaybackStyle(unavailable_, playbackStyle::live);
    // In line with the bar, which sits at the bottom of its area (the time bubble is above it).
    for (auto* label : {&time_, &unavailable_}) {
        // The margin puts the middle of the text level with the middle of the touch area: a label
        // 20 pixels high has its centre 10 above its lower edge, and touchHeight / 2 - 10 + 10
        // gives touchHeight / 2.
        label->set_valign(Gtk::ALIGN_END);
        label->set_margin_bottom(PlaybackTimeline::touchHeight / 2 - 10);
    }
    timeRow_.pack_start(time_, false, false);
    timeRow_.pack_start(*timeline_, true, true);
    timeRow_.pack_start(unavailable_, false, false);
    bottomBar_.pack_start(timeRow_, false, false);

    // The outer call fixes the panel and returns the click handler. The handler copies the value,
    // because the argument is gone long before the click comes.
    auto panel = [this](PlaybackPanel which) { return [this, which] { controller_->openPanel(which); }; };
    aspectButton_ = std::make_unique<RoundButton>(IconName::aspect, S.aspect, panel(PlaybackPanel::aspect));
    speedButton_ = std::make_unique<RoundButton>(IconName::speed, S.speed, panel(PlaybackPanel::speed));
    audioButton_ = std::make_unique<RoundButton>(IconName::audio, S.audio, panel(PlaybackPanel::audio));
    subtitlesButton_ = std::make_unique<RoundButton>(IconName::subtitles, S.subtitles, panel(PlaybackPanel::subtitles));
    moreButton_ = std::make_unique<RoundButton>(IconName::more, S.moreActions, panel(PlaybackPanel::more));
    for (auto* button : {aspectButton_.get(), speedButton_.get(), audioButton_.get(), subtitlesButton_.get(),
                         moreButton_.get()}) {
        trackGroup_.pack_start(*button, false, false);
    }
    startOverButton_ = std::make_unique<RoundButton>(IconName::restart, S.startOver, [this] { controller_->startOver(); });
    previousChannel_ =
        std::make_unique<RoundButton>(IconName::previous, S.previousChannel, [this] { controller_->changeChannel(-1); });
    nextChannel_ = std::make_unique<RoundButton>(IconName::next, S.nextChannel, [this] { controller_->changeChannel(1); });
    previousEpisode_ = std::make_unique<RoundButton>(IconName::previous, S.previousEpisode, [this] {
        // The button is made even when there is no previous episode, so the callback is tested
        // again before the call; calling an empty std::function would throw.
        if (controller_->input().onPrevious) controller_->input().onPrevious();
    });
    nextEpisode_ = std::make_unique<RoundButton>(IconName::next, S.nextEpisode, [this] {
        if (controller_->input().onNext) controller_->input().onNext();
    });
    // Buttons that do not apply are built but not packed. redraw() and focusNode() can then use
    // their pointers without a null test, and focusNode() sees that an unpacked button is not
    // mapped and falls back to the screen.
    if (!live) navigationGroup_.pack_start(*startOverButton_, false, false);
    if (c.input().onChangeChannel) {
        navigationGroup_.pack_start(*previousChannel_, false, false);
        navigationGroup_.pack_start(*nextChannel_, false, false);
    }
    if (c.input().onPrevious) navigationGroup_.pack_start(*previousEpisode_, false, false);
    if (c.input().onNext) navigationGroup_.pack_start(*nextEpisode_, false, false);
    fullscreenButton_ = std::make_unique<RoundButton>(IconName::fullscreen, S.fullscreen, [this] { controller_->toggleFullscreen(); });
    // Track group, free space, navigation group; swapped, the two groups change places.
    const bool swapped = c.preferences().swapControls;
    // The first group takes its natural width. The second one takes the rest and is aligned to its
    // end, which leaves the free space between the two. The fullscreen button is packed from the
    // other side, so it stays last in either arrangement. The preference is read only here, not in
    // redraw().
    buttons_.pack_start(swapped ? navigationGroup_ : trackGroup_, false, false);
    buttons_.pack_start(swapped ? trackGroup_ : navigationGroup_, true, true);
    (swapped ? trackGroup_ : navigationGroup_).set_halign(Gtk::ALIGN_END);
    buttons_.pack_end(*fullscreenButton_, false, false);
    // Up from the buttons goes to the timeline when it can seek, else to the play button.
    buttons_.signal_key_press_event().connect([this](GdkEventKey* event) {
        // A live channel that cannot seek has neither a timeline nor a centre row to go to, so the
        // key is passed on as unhandled.
        if (event->keyval != GDK_KEY_Up) return false;
        if (controller_->seekable()) focusNode(PlaybackFocus::timeline);
        else if (!controller_->live()) focusNode(PlaybackFocus::play);
        else return false;
        return true;
    });
    bottomBar_.pack_start(buttons_, false, false);
    bottomBar_.set_valign(Gtk::ALIGN_END);
    addPlaybackStyle(bottomBar_, playbackStyle::bar);
    overlay_.add_overlay(bottomBar_);
    for (auto* bar : {static_cast<Gtk::Widget*>(&topBar_), static_cast<Gtk::Widget*>(&bottomBar_)}) {
        bar->add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    }
    auto overBar = [this](bool over) {
        return [this, over](GdkEventCrossing* event) {
            // GDK also sends crossing events when the pointer moves between the bar's own window
            // and a child window inside it, such as a button's. Those carry GDK_NOTIFY_INFERIOR
            // and are skipped, because the pointer is still over the bar and the controller would
            // otherwise be told that it had left.
            if (event->detail != GDK_NOTIFY_INFERIOR) controller_->pointerOverBar(over);
            return false;
        };
    };
    topBar_.signal_enter_notify_event().connect(overBar(true));
    topBar_.signal_leave_notify_event().connect(overBar(false));
    bottomBar_.signal_enter_notify_event().connect(overBar(true));
    bottomBar_.signal_leave_notify_event().connect(overBar(false));

    // The settings sheet on the end edge over a dimmed screen; a click on the dim closes it.
    addPlaybackStyle(dim_, playbackStyle::dim);
    dim_.signal_button_press_event().connect([this](GdkEventButton*) {
        controller_->closePanel();
        return true;
    });
    overlay_.add_overlay(dim_);
    addPlaybackStyle(sheet_, playbackStyle::sheet);
    // The sheet is at least 380 pixels wide; -1 sets no minimum height of its own.
    sheet_.set_size_request(380, -1);
    sheet_.set_halign(Gtk::ALIGN_END);
    overlay_.add_overlay(sheet_);

    // The error card and the reconnecting pill.
    addPlaybackStyle(errorCard_, playbackStyle::card);
    errorCard_.set_halign(Gtk::ALIGN_CENTER);
    errorCard_.set_valign(Gtk::ALIGN_CENTER);
    errorTitle_.set_text(c.input().item.title.str());
    errorHeading_.set_text(S.playbackFailed);
    textStyle(errorHeading_, type::titleLarge);
    errorMessage_.set_line_wrap(true);
    errorMessage_.set_justify(Gtk::JUSTIFY_CENTER);
    errorMessage_.set_max_width_chars(48);
    retryButton_ = std::make_unique<MButton>(S.retry, [this] { controller_->retry(); },
                                             MButton::Options{.kind = ButtonKind::primary, .icon = IconName::refresh});
    // This button calls onBack directly, while the one in the top bar goes through the
    // controller's back().
    errorBack_ = std::make_unique<MButton>(S.backToFilm, [this] {
        if (controller_->input().onBack) controller_->input().onBack();
    });
    auto* errorButtons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    errorButtons->set_halign(Gtk::ALIGN_CENTER);
    errorButtons->pack_start(*retryButton_, false, false);
    errorButtons->pack_start(*errorBack_, false, false);
    // An alert tile between the title and the heading.
    addPlaybackStyle(alertTile_, playbackStyle::pill);
    alertTile_.set_halign(Gtk::ALIGN_CENTER);
    alertTile_.set_size_request(56, 56);
    alertIcon_.set_halign(Gtk::ALIGN_CENTER);
    alertIcon_.set_valign(Gtk::ALIGN_CENTER);
    alertTile_.pack_start(alertIcon_, true, true);
    for (auto* widget : {static_cast<Gtk::Widget*>(&errorTitle_), static_cast<Gtk::Widget*>(&alertTile_),
                         static_cast<Gtk::Widget*>(&errorHeading_),
                         static_cast<Gtk::Widget*>(&errorMessage_), static_cast<Gtk::Widget*>(errorButtons)}) {
        errorCard_.pack_start(*widget, false, false);
    }
    overlay_.add_overlay(errorCard_);
    addPlaybackStyle(reconnectingPill_, playbackStyle::pill);
    reconnectingPill_.set_halign(Gtk::ALIGN_CENTER);
    reconnectingPill_.set_valign(Gtk::ALIGN_CENTER);
    // With centre alignment a top margin moves the widget by half its size, so the pill sits 60
    // pixels below the middle and leaves room for the spinner there.
    reconnectingPill_.set_margin_top(120);
    overlay_.add_overlay(reconnectingPill_);

    // The up-next card.
    addPlaybackStyle(upNextCard_, playbackStyle::card);
    upNextCard_.set_halign(Gtk::ALIGN_END);
    upNextCard_.set_valign(Gtk::ALIGN_END);
    upNextCard_.set_margin_end(48);
    upNextCard_.set_margin_bottom(48);
    upNextEyebrow_.set_text(S.upNext);
    textStyle(upNextEyebrow_, type::eyebrow);
    textStyle(upNextTitle_, type::titleMedium);
    // Without a next item the card keeps empty texts and is not announced. The accessible name
    // joins the label and the title, so that a screen reader can speak the card as one phrase.
    if (c.input().nextItem) {
        upNextTitle_.set_text(c.input().nextItem->title.str());
        upNextSubtitle_.set_text(c.input().nextItem->subtitle.str());
        upNextCard_.get_accessible()->set_name(S.upNext + ": " + c.input().nextItem->title.str());
        announceAsLiveRegion(upNextCard_);
    }
    upNextBar_.set_size_request(280, 4);
    cancelButton_ = std::make_unique<MButton>(S.cancel, [this] { controller_->cancelUpNext(); });
    playNowButton_ = std::make_unique<MButton>(S.playNow, [this] { controller_->playNextNow(); },
                                               MButton::Options{.kind = ButtonKind::primary});
    auto* upNextButtons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    upNextButtons->pack_start(*cancelButton_, false, false);
    upNextButtons->pack_start(*playNowButton_, false, false);
    for (auto* widget : {static_cast<Gtk::Widget*>(&upNextEyebrow_), static_cast<Gtk::Widget*>(&upNextTitle_),
                         static_cast<Gtk::Widget*>(&upNextSubtitle_), static_cast<Gtk::Widget*>(&upNextIn_),
                         static_cast<Gtk::Widget*>(&upNextBar_), static_cast<Gtk::Widget*>(upNextButtons)}) {
        widget->set_halign(Gtk::ALIGN_START);
        upNextCard_.pack_start(*widget, false, false);
    }
    overlay_.add_overlay(upNextCard_);

    // Everything is built shown; redraw() shows and hides the layers themselves from here on.
    show_all();
    // The flag has to come after show_all(): set earlier, it would make show_all() skip these
    // layers and leave their contents hidden. From here on a show_all() by a parent cannot bring
    // back a layer that redraw() has hidden.
    for (auto* layer : std::initializer_list<Gtk::Widget*>{&spinner_, &topBar_, &centre_, &bottomBar_, &dim_, &sheet_,
                                                         &errorCard_, &reconnectingPill_, &upNextCard_}) {
        layer->set_no_show_all(true);
    }
}

// Works out each layer afresh from the controller, whatever caused the call: a controller
// callback, a model update or the up-next timer. Only the sheet and the up-next timer remember
// something between calls, in sheetShown_ and upNextRefresh_. An error takes precedence over every
// panel and card, and a running up-next countdown hides the centre and the bottom bar but leaves
// the top bar.
void PlayerScreen::redraw() {
    const auto& S = currentStrings();
    auto& c = *controller_;
    const auto& state = c.player();
    const bool live = c.live();
    const bool seekable = c.seekable();
    const bool error = c.error().has_value();
    const auto upNext = c.upNextRemainingMs();
    const bool compact = context_.widthClass() == WidthClass::compact;

    video_->setAspect(c.preferences().aspect);
    video_->setSubtitleLift(c.subtitleLift());
    spinner_.set_visible(c.spinnerShown());

    // The error card hides the controls and the up-next card.
    const bool controls = c.controlsVisible() && !error;
    topBar_.set_visible(controls);
    topBar_.set_margin_start(static_cast<int>(M::gutter(context_.windowWidth())));
    const auto& item = c.input().item;
    subtitle_.set_text(item.kind == ContentKind::EPISODE ? item.subtitle.str() : "");
    subtitle_.set_visible(!subtitle_.get_text().empty());
    const auto& episodes = c.input().episodes;
    const bool episodeList = item.kind == ContentKind::EPISODE && !episodes.empty();
    episodeCount_.set_text(episodeList ? S.allEpisodesCount(static_cast<int>(episodes.size())) : "");
    episodeCount_.set_visible(episodeList);
    // The season line needs a window wider than 720, so at exactly 720 it is hidden. An episode
    // without a season number counts as season 1: with episodes in season 1, no season and season
    // 2, a title from season 1 shows a count of 2.
    if (episodeList && context_.windowWidth() > 720) {
        const int season = item.seasonNumber.value_or(1);
        int count = 0;
        for (const auto& episode : episodes) count += episode.seasonNumber.value_or(1) == season ? 1 : 0;
        season_.set_text(S.playbackCurrentSeason(season, count));
        season_.show();
    } else {
        season_.hide();
    }
    offline_.set_text(S.playingOffline);
    offline_.set_visible(c.input().offline);

    centre_.set_visible(controls && !live && !upNext);
    seekBack_->set_sensitive(seekable);
    seekForward_->set_sensitive(seekable);
    // Completed is tested before playing, so a finished title offers a restart whatever the
    // playing flag says. The same text serves as accessible label and tooltip, which keeps both in
    // step with the icon.
    const bool restart = state.completed;
    playButton_->setIcon(restart ? IconName::restart : state.playing ? IconName::pause : IconName::play);
    const std::string playLabel = restart ? S.restart : state.playing ? S.pause : S.play;
    playButton_->setAccessibleLabel(playLabel);
    playButton_->set_tooltip_text(playLabel);

    bottomBar_.set_visible(controls && !upNext);
    bottomBar_.set_margin_start(static_cast<int>(M::gutter(context_.windowWidth())));
    bottomBar_.set_margin_end(static_cast<int>(M::gutter(context_.windowWidth())));
    time_.set_visible(seekable);
    timeline_->set_visible(seekable);
    unavailable_.set_visible(!seekable);
    if (seekable) {
        // Not redrawn from the player while a scrub runs: the bar shows the target.
        const long long shown = c.shownPositionMs();
        // Both shares are divided by the duration, so seekable() must hold only when the duration
        // is above zero. The division is done in floating point, as whole numbers would give 0
        // until the end: 30000 ms of 120000 ms gives 0.25.
        const double duration = static_cast<double>(state.durationMs);
        time_.set_text(format::formatTime(shown) + " / " + format::formatTime(state.durationMs));
        const double played = static_cast<double>(shown) / duration;
        timeline_->show(played, static_cast<double>(state.bufferedMs) / duration, state.durationMs, time_.get_text());
    }
    // In a compact window the More button stands in for aspect, speed and audio. The subtitles
    // button stays in both layouts.
    aspectButton_->set_visible(!compact);
    speedButton_->set_visible(!compact);
    audioButton_->set_visible(!compact);
    moreButton_->set_visible(compact);
    speedButton_->set_sensitive(!live);
    audioButton_->set_sensitive(!state.audioTracks.empty());
    subtitlesButton_->set_sensitive(!state.subtitleTracks.empty());
    // The button is lit only when subtitles are turned on in the preferences, the selected track
    // is not "no", and the title has a subtitle track at all.
    subtitlesButton_->setActive(c.preferences().subtitlesEnabled && state.subtitleTrack != "no" &&
                                !state.subtitleTracks.empty());
    startOverButton_->set_sensitive(seekable);
    fullscreenButton_->setIcon(context_.fullscreen() ? IconName::exitFullscreen : IconName::fullscreen);
    fullscreenButton_->setAccessibleLabel(context_.fullscreen() ? S.exitFullscreen : S.fullscreen);

    const bool sheet = c.panel().has_value() && !error;
    dim_.set_visible(sheet);
    sheet_.set_visible(sheet);
    // The rows are rebuilt only when another panel is open than the one last built. rebuildSheet()
    // moves the focus, so doing it at each redraw would pull the user back to the selected row.
    // Forgetting the panel once the sheet is hidden makes the next opening build fresh rows, even
    // for the same panel.
    if (sheet && sheetShown_ != c.panel()) rebuildSheet();
    if (!sheet) sheetShown_.reset();

    errorCard_.set_visible(error);
    if (error) {
        errorMessage_.set_text(*c.error());
    }
    reconnectingPill_.set_visible(c.reconnecting() && !error);
    if (c.reconnecting()) reconnectingPill_.set_text(S.reconnecting(c.reconnectAttempts(), ReconnectSchedule::maximumAttempts));

    upNextCard_.set_visible(upNext.has_value() && !error);
    if (upNext) {
        // Adding 999 rounds up to whole seconds: 4001 ms shows 5, 4000 ms shows 4, and 1 ms still
        // shows 1, so zero appears only when no time is left. The bar below uses the exact
        // milliseconds and shrinks as the time runs out.
        upNextIn_.set_text(S.upNextIn(static_cast<int>((*upNext + 999) / 1000)));
        upNextBar_.setValue(static_cast<double>(*upNext) / static_cast<double>(PlaybackController::upNextMs));
        // The first redraw with a countdown starts a timer that redraws five times a second and
        // puts the focus on Play now. While the timer is pending later redraws skip this step, so
        // the user can move to Cancel and stay there. The timer stops at the first redraw without
        // a countdown.
        if (!upNextRefresh_.pending()) {
            upNextRefresh_ = Timer::every(200, [this] { redraw(); });
            playNowButton_->grab_focus();
        }
    } else {
        upNextRefresh_.cancel();
    }
    updateCursor();
}

// Must be called only while a panel is open, because the optional is read without a test.
// sheetRows_ owns the header, the Done button and the rows, so clearing it deletes the old
// widgets, and the loop then takes out any child that is left.
void PlayerScreen::rebuildSheet() {
    const auto& S = currentStrings();
    const auto panel = *controller_->panel();
    sheetShown_ = panel;
    sheetRows_.clear();
    for (auto* child : sheet_.get_children()) sheet_.remove(*child);
    std::string title;
    switch (panel) {
        case PlaybackPanel::aspect: title = S.aspect; break;
        case PlaybackPanel::speed: title = S.speed; break;
        case PlaybackPanel::audio: title = S.audio; break;
        case PlaybackPanel::subtitles: title = S.subtitles; break;
        case PlaybackPanel::more: title = S.moreActions; break;
    }
    auto header = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    textStyle(*heading, type::titleLarge);
    heading->set_halign(Gtk::ALIGN_START);
    header->pack_start(*heading, true, true);
    auto done = std::make_unique<MButton>(S.done, [this] { controller_->closePanel(); });
    header->pack_end(*done, false, false);
    sheet_.pack_start(*header, false, false);
    Gtk::Widget* initial = nullptr;
    std::vector<std::unique_ptr<Gtk::Widget>> rows;
    for (const auto& choice : controller_->choices(panel)) {
        // The handler copies the panel and the choice's id, because the list of choices lives only
        // as long as this loop while the row stays in the sheet.
        auto row = std::make_unique<ChoiceRow>(choice.label, "", choice.selected, true,
                                               [this, panel, id = choice.id] { controller_->choose(panel, id); });
        // The focus goes to the first selected row, or to the first row when none is selected.
        // With no choices at all, initial stays null and the focus is not moved.
        if (initial == nullptr && choice.selected) initial = row.get();
        sheet_.pack_start(*row, false, false);
        rows.push_back(std::move(row));
    }
    if (initial == nullptr && !rows.empty()) initial = rows.front().get();
    sheetRows_.push_back(std::move(header));
    sheetRows_.push_back(std::move(done));
    for (auto& row : rows) sheetRows_.push_back(std::move(row));
    // Each widget is shown by itself because sheet_ carries the no-show-all flag, so a show_all()
    // on the sheet would do nothing. Moving the unique_ptrs into sheetRows_ leaves the widgets
    // where they are, so initial still points at its row.
    for (auto& widget : sheetRows_) widget->show_all();
    if (initial != nullptr) initial->grab_focus();
}

// Starts from the screen itself and replaces it when the node has a control. The control must be
// visible, mapped and sensitive at the time of the call: asking for play on a live channel finds
// the centre row hidden, so the screen takes the focus and its keys count as pressed with the root
// focused.
void PlayerScreen::focusNode(PlaybackFocus node) {
    Gtk::Widget* target = this;
    switch (node) {
        case PlaybackFocus::player: break;
        case PlaybackFocus::play: target = playButton_.get(); break;
        case PlaybackFocus::aspect:
            // redraw() hides the aspect button in a compact window, where More opens the same
            // settings.
            target = context_.widthClass() == WidthClass::compact ? moreButton_.get() : aspectButton_.get();
            break;
        case PlaybackFocus::startOver: target = startOverButton_.get(); break;
        case PlaybackFocus::previousChannel: target = previousChannel_.get(); break;
        case PlaybackFocus::timeline: target = timeline_.get(); break;
    }
    // A node that is not on screen gives the focus to the screen itself.
    if (target != this && (!target->is_visible() || !target->get_mapped() || !target->get_sensitive())) target = this;
    // After the frame, so that controls just shown can take it.
    focusLater_ = Timer::once(0, [target] { target->grab_focus(); });
}

bool PlayerScreen::onKey(GdkEventKey* event) {
    // The handler sits on the window, so it also runs while this screen is not shown; those keys
    // belong to whatever is on screen.
    if (!get_mapped()) return false;
    // GTK 3 sends a held key as a row of presses without marking the repeats. The test comes
    // before the insert: the first press of J finds the set empty and is no repeat, and the
    // following ones find J there until onKeyRelease() takes it out.
    const bool repeat = keysDown_.contains(event->keyval);
    keysDown_.insert(event->keyval);
    auto* focused = context_.window().get_focus();
    const bool rootFocused = focused == nullptr || focused == this;
    PlaybackKeyPress press{keyOf(event->keyval), event->keyval, false, repeat, withModifiers(event), rootFocused};
    return controller_->key(press);
}

bool PlayerScreen::onKeyRelease(GdkEventKey* event) {
    if (!get_mapped()) return false;
    keysDown_.erase(event->keyval);
    // The third field marks a release. A release is never a repeat, and the root is given as
    // focused whatever widget has the focus.
    return controller_->key({keyOf(event->keyval), event->keyval, true, false, withModifiers(event), true});
}

void PlayerScreen::updateCursor() {
    auto window = get_window();
    // There is no GDK window until the widget is realized, and the redraw at the end of the
    // constructor gets here before that. An empty cursor, as set below, means the default one.
    if (!window) return;
    if (controller_->cursorHidden()) window->set_cursor(Gdk::Cursor::create(get_display(), Gdk::BLANK_CURSOR));
    else window->set_cursor({});
}

// Shows the reason under a bar with a back button and uses no controller, video or key handler, so
// it works without a usable engine. The widgets are managed, which makes the container their
// owner, and no members are needed because nothing on the page changes later.
PlayerUnavailableScreen::PlayerUnavailableScreen(ScreenContext& context, std::string key, const std::string& title,
                                                 const std::string& reason)
    : Screen(std::move(key), title) {
    get_style_context()->add_class(theme::kPage);
    AppModel& model = context.model();
    auto* bar = Gtk::manage(
        new NavBar({.onBack = [&model] { model.back(); }, .windowWidth = double(context.windowWidth()), .inset = true}));
    pack_start(*bar, Gtk::PACK_SHRINK);
    // The reason is the loader's own text (which file, what is wrong with it), for whoever fixes
    // the installation.
    auto* message = Gtk::manage(new StateMessage(Tone::error, currentStrings().playerUnavailable, reason));
    message->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*message, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

}  // namespace zuno
