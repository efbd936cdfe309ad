/*
 * Puts a real GTK window over an application model and keeps the two in step for tests. In the
 * frame form the ScreenFrame supplies the context and the screen; in the single-screen form the
 * harness owns both and passes model changes on itself. Keys, clicks and resizes end in settle(),
 * which first runs the model to idle and then lets the window catch up, so a query made afterwards
 * reads the result. The queries themselves do not settle anything.
 */
#include "support/screen_harness.h"

#include <algorithm>

#include "state/app_model.h"
#include "support/window_input.h"
#include "support/window_queries.h"

namespace zuno::test {

ScreenHarness::ScreenHarness(Model model, ScreenRegistry registry, Options options) : model_(std::move(model)) {
    frame_ = std::make_unique<ScreenFrame>(ScreenContext::Parts{.model = model_.model,
                                                                .window = window_,
                                                                .playbackEngine = options.playbackEngine,
                                                                .clock = model_.clock},
                                           std::move(registry));
    window_.add(*frame_);
    show(options);
}

ScreenHarness::ScreenHarness(Model model, ScreenRegistry::Factory make, ScreenChoice choice, Options options)
    : model_(std::move(model)) {
    // The context is stored in a member before the screen is made because a screen may keep a
    // reference to it; it therefore has to outlive the screen.
    context_ = std::make_unique<ScreenContext>(ScreenContext::Parts{.model = model_.model,
                                                                    .window = window_,
                                                                    .playbackEngine = options.playbackEngine,
                                                                    .clock = model_.clock,
                                                                    .layer = &layer_});
    screen_ = make(*context_, choice);
    layer_.add(*screen_);
    window_.add(layer_);
    // The listener reports only later changes, so the first drawing needs an explicit update with
    // every slice.
    screen_->updateFor(model_.model, SliceMask::all());
    listener_ = model_.model.addListener([this](SliceMask changed) {
        // A change that touches none of the slices the screen names is dropped here, so a screen
        // that draws from a slice missing in slices() goes stale.
        if (changed.any(screen_->slices())) screen_->updateFor(model_.model, changed);
    });
    show(options);
}

ScreenHarness::~ScreenHarness() {
    // The frame form never registers a listener and leaves this at 0. Unregistering comes first so
    // that no model change reaches a screen that is being taken down.
    if (listener_ != 0) model_.model.removeListener(listener_);
    // Children are detached before they are destroyed, and the screen goes before the context it
    // may refer to.
    window_.remove();
    if (screen_) layer_.remove();
    screen_.reset();
    frame_.reset();
    context_.reset();
}

void ScreenHarness::show(Options options) {
    showWindow(window_, options.width, options.height);
    settle();
}

ScreenContext& ScreenHarness::context() { return frame_ ? frame_->context() : *context_; }

Screen* ScreenHarness::screen() { return frame_ ? frame_->screen() : screen_.get(); }

bool ScreenHarness::settle() {
    // The model runs first because its changes are what the window then has to draw. The result
    // speaks for the model only.
    const bool idle = model_.runUntilIdle();
    test::settle();
    // Deferred layouts (the frame's resize notice, a grid's re-layout) get their turn.
    pause(std::chrono::milliseconds(20));
    return idle;
}

bool ScreenHarness::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return test::waitUntil(condition, limit);
}

void ScreenHarness::resize(int width, int height) {
    window_.resize(width, height);
    // The new size arrives through later events, so the allocation is awaited. The outcome is not
    // checked: a size that is never reached costs the full wait, without a failure.
    test::waitUntil([&] { return window_.get_allocated_width() == width && window_.get_allocated_height() == height; });
    settle();
}

void ScreenHarness::press(unsigned keyval, unsigned state) {
    sendKey(window_, keyval, state);
    settle();
}

void ScreenHarness::click(Gtk::Widget& widget) {
    clickWidget(widget);
    settle();
}

bool ScreenHarness::click(const std::string& accessibleName) {
    Gtk::Widget* widget = find(accessibleName);
    // A widget that exists but is not mapped, such as one on a hidden page, counts as not found.
    if (widget == nullptr || !widget->get_mapped()) return false;
    click(*widget);
    return true;
}

bool ScreenHarness::activate(const std::string& accessibleName) {
    Gtk::Widget* widget = find(accessibleName);
    if (widget == nullptr || !widget->get_mapped()) return false;
    // The key is sent to the window, which hands it to its focused widget, so focus has to move
    // first.
    widget->grab_focus();
    press(GDK_KEY_Return);
    return true;
}

std::vector<std::string> ScreenHarness::texts() { return visibleTexts(window_); }

bool ScreenHarness::shows(const std::string& text) {
    const auto shown = texts();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
}

bool ScreenHarness::showsPart(const std::string& part) {
    const auto shown = texts();
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

Gtk::Widget* ScreenHarness::focused() { return focusedWidget(window_); }

std::string ScreenHarness::focusedName() {
    Gtk::Widget* widget = focused();
    return widget != nullptr ? accessibleName(*widget) : std::string();
}

Gtk::Widget* ScreenHarness::find(const std::string& accessibleName) { return findByName(window_, accessibleName); }

bool ScreenHarness::screenshot(const std::filesystem::path& file) { return test::screenshot(window_, file); }

std::filesystem::path artefactsDir() {
    // With ZUNO_BIN_DIR as /build/bin this gives /build/ui-artefacts. A trailing slash would
    // change that, since parent_path() would then only strip the slash.
    const auto dir = std::filesystem::path(ZUNO_BIN_DIR).parent_path() / "ui-artefacts";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace zuno::test
