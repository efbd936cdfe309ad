/*
 * Lays out a row of back button, leading box, trailing box and, when the options carry a profile,
 * a links box with the home button and the chip. The constructor builds these parts once and ends
 * in setWindowWidth, which callers repeat whenever the window's width changes; it alone decides
 * margins and whether the chip's name shows. Home and chip actions pass through guarded(), while
 * onBack is handed over as it is.
 */
#include "ui/controls/nav_bar.h"

#include "ui/controls/profile_avatar.h"
#include "ui/strings/format.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// Room above a bar at the top of its screen, as the home and search screens keep.
constexpr int insetTop = 20;

// `move` through the leave check, when the bar has one.
std::function<void()> guarded(const NavBar::Options& options, std::function<void()> move) {
    // An empty move stays empty rather than becoming a wrapper that would hand the check nothing
    // to run.
    if (!move || !options.leaveCheck) return move;
    // Both functions are captured by value, so the result does not depend on `options` staying
    // alive.
    return [check = options.leaveCheck, move = std::move(move)] { check(move); };
}

}  // namespace

NavBar::NavBar(Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), options_(std::move(options)) {
    const bool compact = M::compactNavigation(options_.windowWidth);
    back_ = std::make_unique<MButton>(
        currentStrings().back, options_.onBack,
        MButton::Options{options_.overArtwork ? ButtonKind::glass : ButtonKind::secondary,
                         IconName::chevronLeft, ButtonSize::normal, compact});
    pack_start(*back_, Gtk::PACK_SHRINK);
    leading_.set_hexpand(true);
    pack_start(leading_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(trailing_, Gtk::PACK_SHRINK);
    if (options_.profile) {
        // At home the button gets an empty action and is marked as selected.
        home_ = std::make_unique<MButton>(
            currentStrings().home, options_.atHome ? std::function<void()>{} : guarded(options_, options_.goHome),
            MButton::Options{ButtonKind::ghost, IconName::home, ButtonSize::normal, compact, true,
                             false, options_.atHome});
        links_.pack_start(*home_, Gtk::PACK_SHRINK);
        chip_ = std::make_unique<Surface>();
        chipContent_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        chipContent_->set_margin_start(4);
        chipContent_->pack_start(*Gtk::make_managed<ProfileAvatar>(options_.profile->face,
                                                                   options_.profile->color, 34, 10),
                                 Gtk::PACK_SHRINK);
        chipName_ = Gtk::make_managed<Gtk::Label>(options_.profile->name);
        chipName_->set_ellipsize(Pango::ELLIPSIZE_END);
        chipName_->set_max_width_chars(14);
        // Keeps a show_all() on a parent from revealing the name in a compact bar; setWindowWidth
        // shows or hides it.
        chipName_->set_no_show_all(true);
        chipName_->get_style_context()->add_class(theme::styleClass(type::label));
        chipContent_->pack_start(*chipName_, Gtk::PACK_SHRINK);
        chip_->add(*chipContent_);
        chip_->set_size_request(-1, 44);
        const Strings& S = currentStrings();
        chip_->set_tooltip_text(S.switchProfile);
        // Names the profile here too, since a compact bar hides the visible name.
        chip_->setAccessibleLabel(format::isolate(options_.profile->name) + " · " + S.switchProfile);
        chip_->setPrimaryAction(guarded(options_, options_.goProfiles));
        links_.pack_start(*chip_, Gtk::PACK_SHRINK);
        pack_start(links_, Gtk::PACK_SHRINK);
    }
    // The whole bar is one focus-traversal group: Tab leaves it, arrows move inside it.
    set_focus_chain({back_.get(), &leading_, &trailing_, &links_});
    // Must come last: it shows the name and sets the end margin, which needs chipName_ and
    // chipContent_ to exist.
    setWindowWidth(options_.windowWidth);
}

void NavBar::addLeading(Gtk::Widget& widget) { leading_.pack_start(widget, Gtk::PACK_SHRINK); }

void NavBar::addTrailing(Gtk::Widget& widget) { trailing_.pack_start(widget, Gtk::PACK_SHRINK); }

void NavBar::setWindowWidth(double windowWidth) {
    options_.windowWidth = windowWidth;
    if (options_.inset) {
        const int gutter = static_cast<int>(M::gutter(windowWidth));
        set_margin_start(gutter);
        set_margin_end(gutter);
        set_margin_top(insetTop);
    }
    const bool compact = M::compactNavigation(windowWidth);
    back_->setIconOnly(compact);
    // Without a profile, home_ and chipName_ stay null.
    if (home_) home_->setIconOnly(compact);
    if (chipName_ != nullptr) {
        chipName_->set_visible(!compact);
        // Compact content measures 4 + 34 + 4 = 42 pixels across, with equal margins around the
        // avatar; beside a name the end margin grows to 12.
        chipContent_->set_margin_end(compact ? 4 : 12);
    }
}

}  // namespace zuno
