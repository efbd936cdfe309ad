#include "ui/controls/nav_bar.h"

#include "ui/controls/profile_avatar.h"
#include "ui/strings/format.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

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
        home_ = std::make_unique<MButton>(
            currentStrings().home, options_.atHome ? std::function<void()>{} : options_.goHome,
            MButton::Options{ButtonKind::ghost, IconName::home, ButtonSize::normal, compact, true,
                             false, options_.atHome});
        links_.pack_start(*home_, Gtk::PACK_SHRINK);
        chip_ = std::make_unique<Surface>();
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        content->set_margin_start(4);
        content->set_margin_end(compact ? 4 : 12);
        content->pack_start(*Gtk::make_managed<ProfileAvatar>(options_.profile->face,
                                                              options_.profile->color, 34, 10),
                            Gtk::PACK_SHRINK);
        if (!compact) {
            auto* name = Gtk::make_managed<Gtk::Label>(options_.profile->name);
            name->set_ellipsize(Pango::ELLIPSIZE_END);
            name->set_max_width_chars(14);
            name->get_style_context()->add_class(theme::styleClass(type::label));
            content->pack_start(*name, Gtk::PACK_SHRINK);
        }
        chip_->add(*content);
        chip_->set_size_request(-1, 44);
        const Strings& S = currentStrings();
        chip_->set_tooltip_text(S.switchProfile);
        chip_->setAccessibleLabel(format::isolate(options_.profile->name) + " · " + S.switchProfile);
        chip_->setPrimaryAction(options_.goProfiles);
        links_.pack_start(*chip_, Gtk::PACK_SHRINK);
        pack_start(links_, Gtk::PACK_SHRINK);
    }
    // The whole bar is one focus-traversal group: Tab leaves it, arrows move inside it.
    set_focus_chain({back_.get(), &leading_, &trailing_, &links_});
}

void NavBar::addLeading(Gtk::Widget& widget) { leading_.pack_start(widget, Gtk::PACK_SHRINK); }

void NavBar::addTrailing(Gtk::Widget& widget) { trailing_.pack_start(widget, Gtk::PACK_SHRINK); }

void NavBar::setWindowWidth(double windowWidth) { options_.windowWidth = windowWidth; }

}  // namespace zuno
