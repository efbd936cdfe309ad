#include "ui/screens/screen_frame.h"

#include <utility>

#include "state/app_model.h"
#include "ui/controls/confirm.h"
#include "ui/theme/theme.h"

namespace zuno {

ScreenFrame::ScreenFrame(ScreenContext::Parts parts, ScreenRegistry registry)
    : context_(std::move(parts)),
      registry_(std::move(registry)),
      back_(context_.window(),
            [this] {
                if (!atRoot(context_.model())) context_.leave([this] { context_.model().back(); });
            }),
      notice_(context_.model()) {
    get_style_context()->add_class(theme::kPage);
    context_.setLayer(*this);
    set_hexpand(true);
    set_vexpand(true);
    AppModel& model = context_.model();
    listener_ = model.addListener([this](SliceMask changed) { refresh(changed); });
    windowState_ = context_.window().signal_window_state_event().connect(
        sigc::mem_fun(*this, &ScreenFrame::onWindowState), false);
    focus_ = context_.window().signal_focus_in_event().connect(
        [this](GdkEventFocus*) {
            context_.model().refreshStale();
            return false;
        },
        false);
    allocated_ = signal_size_allocate().connect(sigc::mem_fun(*this, &ScreenFrame::onAllocated));
    add_overlay(notice_);
    refresh();
    model.refreshStale();
}

ScreenFrame::~ScreenFrame() {
    context_.model().removeListener(listener_);
    windowState_.disconnect();
    focus_.disconnect();
    allocated_.disconnect();
    // The screen goes before the context it refers to (unless the toolkit has taken the frame
    // apart already, with its window).
    if (screen_ && gobj() != nullptr && get_child() != nullptr) Gtk::Bin::remove();
    screen_.reset();
}

void ScreenFrame::refresh(SliceMask changed) {
    const AppModel& model = context_.model();
    // Playback has ended: the window returns from full screen.
    if (context_.fullscreen() && model.state().navigation.route != AppRoute::player) context_.setFullscreen(false);
    show(chooseScreen(model), changed);
    notice_.update(model);
    askBeforeLeaving();
}

// A leave the user started waits in the model while input would be lost; the shell asks the
// one question and hands the answer back.
void ScreenFrame::askBeforeLeaving() {
    if (!context_.model().state().navigation.leaveAsked || asking_) return;
    asking_ = true;
    AppModel& model = context_.model();
    confirmDiscard(
        context_.window(),
        [this, &model] {
            asking_ = false;
            model.confirmLeave();
        },
        [this, &model] {
            asking_ = false;
            model.cancelLeave();
        });
}

void ScreenFrame::show(ScreenChoice choice, SliceMask changed) {
    const AppModel& model = context_.model();
    const bool fresh = !screen_ || choice.identity() != choice_.identity() || model.state().settings.language != language_;
    choice_ = std::move(choice);
    if (fresh) {
        language_ = model.state().settings.language;
        auto next = registry_.build(context_, choice_);
        if (screen_) Gtk::Bin::remove();
        screen_ = std::move(next);
        ++built_;
        add(*screen_);
        screen_->show();
    }
    screen_->setTitle(choice_.title);
    if (fresh) {
        screen_->updateFor(model, SliceMask::all());
    } else if (changed.any(screen_->slices())) {
        screen_->updateFor(model, changed);
    }
    syncWindowTitle();
}

void ScreenFrame::syncWindowTitle() {
    const std::string title = windowTitle(screen_->title());
    if (titleSent_ == title) return;
    titleSent_ = title;
    context_.window().set_title(title);
}

// A screen lays out again for a new size on the next loop turn, never inside the allocation.
void ScreenFrame::onAllocated(Gtk::Allocation&) {
    if (!context_.noteWindowSize(context_.window().get_width(), context_.window().get_height())) return;
    resized_ = Timer::once(0, [this] {
        if (screen_) screen_->windowResized();
    });
}

bool ScreenFrame::onWindowState(GdkEventWindowState* event) {
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        context_.noteFullscreen((event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    }
    return false;
}

}  // namespace zuno
