/*
 * Lays out the pages shown around the app's main content: the disclaimer, the about page, the
 * startup page with its counter, and plain spinner or message pages. Each constructor builds its
 * widget tree and then shows it; buttons call straight into the model, which must outlive the
 * page. The startup page goes on changing afterwards, driven by a one-second timer that updates
 * the elapsed time and reveals a retry block when startup is slow. Widgets made with Gtk::manage
 * belong to the container they are packed into, so nothing here deletes them.
 */
#include "ui/screens/frame_screens.h"

#include <gtkmm/scrolledwindow.h>

#include "state/app_model.h"
#include "ui/controls/m_button.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/spinner.h"
#include "ui/controls/state_message.h"
#include "ui/controls/wordmark.h"
#include "ui/screens/disclaimer_statement.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/screens/startup_rules.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// A vertically scrolling page whose column is centred both ways while it fits.
Gtk::Box& centredPage(Gtk::Box& screen, int horizontal, int vertical) {
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    // Horizontal scrolling is off, so the column's width has to fit the page; its height may
    // exceed the window and then scrolls.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_start(horizontal);
    column->set_margin_end(horizontal);
    column->set_margin_top(vertical);
    column->set_margin_bottom(vertical);
    scroll->add(*column);
    screen.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    return *column;
}

void addGap(Gtk::Box& column, int pixels) {
    auto* gap = Gtk::manage(new Gtk::Box());
    // -1 leaves the width to the container; only the height is asked for.
    gap->set_size_request(-1, pixels);
    column.pack_start(*gap, Gtk::PACK_SHRINK);
}

// Returns a managed widget that has no parent yet, so the caller has to pack it for it to be
// owned.
Gtk::Widget& centredWordmark() {
    auto* mark = Gtk::manage(new Wordmark());
    mark->set_halign(Gtk::ALIGN_CENTER);
    return *mark;
}

}  // namespace

DisclaimerScreen::DisclaimerScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title) {
    get_style_context()->add_class(theme::kPage);
    Gtk::Box& column = centredPage(*this, static_cast<int>(M::gutter(context.windowWidth())), 32);
    column.pack_start(centredWordmark(), Gtk::PACK_SHRINK);
    addGap(column, 28);
    column.pack_start(*Gtk::manage(new DisclaimerStatement()), Gtk::PACK_SHRINK);
    addGap(column, 28);
    AppModel& model = context.model();
    auto* accept = Gtk::manage(new MButton(currentStrings().disclaimerAccept, [&model] { model.acceptDisclaimer(); },
                                           {.kind = ButtonKind::primary, .icon = IconName::check,
                                            .size = ButtonSize::large, .autofocus = true}));
    accept->set_name("accept-disclaimer");
    accept->set_halign(Gtk::ALIGN_CENTER);
    column.pack_start(*accept, Gtk::PACK_SHRINK);
    show_all_children();
}

AboutScreen::AboutScreen(ScreenContext& context, const ScreenChoice& choice) : Screen(choice.key, choice.title) {
    get_style_context()->add_class(theme::kPage);
    AppModel& model = context.model();
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* bar = Gtk::manage(new NavBar({.onBack = [&model] { model.back(); }, .windowWidth = double(context.windowWidth()), .inset = true}));
    bar->addLeading(screenText(currentStrings().aboutTitle, type::titleLarge, {.wrap = false, .heading = true, .lines = 1}));
    // The bar is packed outside the scrolled window, so Back stays in reach while the text
    // scrolls.
    pack_start(*bar, Gtk::PACK_SHRINK);
    addGap(*page, 48);
    page->pack_start(centredWordmark(), Gtk::PACK_SHRINK);
    addGap(*page, 28);
    page->pack_start(*Gtk::manage(new DisclaimerStatement()), Gtk::PACK_SHRINK);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    page->set_margin_start(static_cast<int>(M::gutter(context.windowWidth())));
    page->set_margin_end(static_cast<int>(M::gutter(context.windowWidth())));
    page->set_margin_bottom(32);
    scroll->add(*page);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

StartupScreen::StartupScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context) {
    get_style_context()->add_class(theme::kPage);
    const Strings& s = currentStrings();
    Gtk::Box& column = centredPage(*this, 24, 24);
    column.set_spacing(20);
    column.pack_start(centredWordmark(), Gtk::PACK_SHRINK);
    auto* spinner = Gtk::manage(new Spinner(56));
    spinner->set_halign(Gtk::ALIGN_CENTER);
    column.pack_start(*spinner, Gtk::PACK_SHRINK);
    // A stage other than profiles gets the playlists text.
    Gtk::Label& stage = screenText(choice.startupStage == StartupStage::profiles ? s.startupProfiles : s.startupPlaylists,
                                   type::bodyLarge, {.centred = true});
    if (auto accessible = stage.get_accessible()) accessible->set_role(Atk::ROLE_NOTIFICATION);
    column.pack_start(stage, Gtk::PACK_SHRINK);
    // Kept as a pointer because tick() rewrites the text each second.
    elapsed_ = &screenText("", type::body, {.colour = "zuno-secondary-text", .centred = true});
    // Figures of one width, so the counting seconds do not shift the line.
    Pango::AttrList figures;
    auto tabular = Pango::Attribute::create_attr_font_features("tnum");
    figures.insert(tabular);
    elapsed_->set_attributes(figures);
    column.pack_start(*elapsed_, Gtk::PACK_SHRINK);
    auto* slow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    slow->pack_start(screenText(s.startupSlow, type::body, {.colour = "zuno-secondary-text", .centred = true,
                                                             .maxWidthChars = 44}),
                     Gtk::PACK_SHRINK);
    AppModel& model = context.model();
    // Retry only calls the model and leaves this page's timer running.
    auto* retry = Gtk::manage(new MButton(s.retry, [&model] { model.retryStartup(); },
                                          {.kind = ButtonKind::primary, .icon = IconName::refresh}));
    retry->set_halign(Gtk::ALIGN_CENTER);
    slow->pack_start(*retry, Gtk::PACK_SHRINK);
    slow_ = slow;
    column.pack_start(*slow, Gtk::PACK_SHRINK);
    show_all_children();
    // Set after show_all_children(), which has by now shown the block's label and button. With the
    // flag set earlier they would have been passed over and stayed hidden even once tick() made
    // the block visible. From here on a show_all() of the page cannot reveal the block too soon.
    slow_->set_no_show_all(true);
    // Run at once, or the block just shown would stay on screen until the timer's first run a
    // second later.
    tick();
    ticker_ = Timer::every(1000, [this] { tick(); });
}

void StartupScreen::tick() {
    // Counted from the launch time StartupRules gives, not from when this page was made, so a page
    // built again does not start over at 0.
    const long long elapsedMs = nowMs() - StartupRules::launchedAt();
    const auto seconds = StartupRules::elapsedSeconds(elapsedMs);
    elapsed_->set_text(seconds ? currentStrings().startupElapsed(*seconds) : "");
    // With no seconds to show the label is hidden, not just blank, so the column keeps no line or
    // spacing for it.
    elapsed_->set_visible(seconds.has_value());
    slow_->set_visible(StartupRules::slow(elapsedMs));
    if (slow_->get_visible()) slow_->show_all();
}

// Picks one of three layouts by kind: a spinner while loading, an error message for a startup
// error, and for the other kinds a message under a bar with Back. The first two get no bar.
ShellPage::ShellPage(ScreenContext& context, const ScreenChoice& choice) : Screen(choice.key, choice.title) {
    get_style_context()->add_class(theme::kPage);
    if (choice.kind == ScreenKind::loading) {
        auto* spinner = Gtk::manage(new Spinner(56));
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    } else if (choice.kind == ScreenKind::startupError) {
        auto* message = Gtk::manage(new StateMessage(Tone::error, choice.message, ""));
        message->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*message, Gtk::PACK_EXPAND_WIDGET);
    } else {
        AppModel& model = context.model();
        // Copied out because `choice` is a reference that need not live until Back is pressed.
        const bool home = choice.backGoesHome;
        auto* bar = Gtk::manage(new NavBar({.onBack = [&model, home] { home ? model.showHome() : model.back(); },
                                            .windowWidth = double(context.windowWidth()),
                                            .inset = true}));
        pack_start(*bar, Gtk::PACK_SHRINK);
        auto* message = Gtk::manage(new StateMessage(Tone::neutral, choice.message, ""));
        message->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*message, Gtk::PACK_EXPAND_WIDGET);
    }
    show_all_children();
}

}  // namespace zuno
