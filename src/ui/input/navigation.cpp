/*
 * Implements the check for unsaved input and three widgets that inner screens are built from. A
 * ChangeGuard enters itself in a LeaveGuards map under its own address, update moves its flag, and
 * leave reads the flags before it runs a move or asks. The bar, the undo overlay and the scrolling
 * page do not depend on each other; each takes in widgets passed by reference. The page works out
 * its insets during allocation but applies them later from a timer.
 */
#include "ui/input/navigation.h"

#include <algorithm>

#include <gtkmm/adjustment.h>

#include "ui/input/dialogs.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

bool LeaveGuards::anyUnsaved() const {
    // A registered guard with a false flag does not count, and an empty map gives false.
    return std::any_of(flags_.begin(), flags_.end(), [](const auto& entry) { return entry.second; });
}

void LeaveGuards::leave(Gtk::Window& window, std::function<void()> move) const {
    if (!anyUnsaved()) {
        move();
        return;
    }
    confirm(window,
            ConfirmOptions{"Discard what you typed?",
                           "Leaving now throws away the changes on this screen.", "Discard",
                           "Keep editing", true, nullptr},
            [move = std::move(move)](bool discard) {
                // Cancel, Escape and closing the dialog all arrive as false, and the move is then
                // dropped together with the callback.
                if (discard) move();
            });
}

ChangeGuard::ChangeGuard(LeaveGuards& guards, std::string initial)
    : guards_(guards), initial_(std::move(initial)) {
    // The guard's address is its key in the map, and the destructor uses the same reference, so
    // the LeaveGuards object must outlive the guard.
    guards_.set(this, false);
}

// Without this, a flag left at true would keep raising the question after the guard is gone.
ChangeGuard::~ChangeGuard() { guards_.remove(this); }

// Compares with the first text, not the previous one: from "ab", typing "abc" raises the flag and
// deleting the "c" clears it again.
void ChangeGuard::update(const std::string& current) { guards_.set(this, current != initial_); }

NavBar::NavBar(Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), options_(std::move(options)) {
    const bool compact = M::compactNavigation(options_.windowWidth);
    back_ = std::make_unique<MButton>(
        "Back", options_.onBack,
        MButton::Options{options_.overArtwork ? ButtonKind::glass : ButtonKind::secondary,
                         IconName::chevronLeft, ButtonSize::normal, compact});
    pack_start(*back_, Gtk::PACK_SHRINK);
    // Takes the spare width even while empty, so what follows stays at the far end.
    leading_.set_hexpand(true);
    pack_start(leading_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(trailing_, Gtk::PACK_SHRINK);
    if (options_.profile) {
        // When already at home the button gets an empty callback and does nothing on a press.
        home_ = std::make_unique<MButton>(
            "Home", options_.atHome ? std::function<void()>{} : options_.goHome,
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
        chip_->set_tooltip_text("Switch profile");
        // Carries the name even in the compact form, where it is not drawn; "Ann" gives "Ann ·
        // Switch profile".
        chip_->setAccessibleLabel(options_.profile->name + " · Switch profile");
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

WithUndo::WithUndo(Gtk::Widget& content)
    : undoButton_("Undo", [this] {
          // The copy keeps the function alive if it calls setPending, which replaces undo_ while
          // it is still running. undo_ is declared after the button, which is fine because it is
          // read only on a press.
          auto undo = undo_;
          if (undo) undo();
      },
                  MButton::Options{ButtonKind::ghost, {}, ButtonSize::small}) {
    // The content is the overlay's main child; the bar is drawn over it and takes no space from
    // it.
    add(content);
    bar_.get_style_context()->add_class("zuno-undo-bar");
    bar_.set_halign(Gtk::ALIGN_CENTER);
    bar_.set_valign(Gtk::ALIGN_END);
    bar_.set_margin_bottom(16);
    bar_.set_size_request(std::min(576, 420), 52);
    text_.set_xalign(0);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    text_.set_max_width_chars(48);
    text_.get_style_context()->add_class(theme::styleClass(type::label));
    bar_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    bar_.pack_end(undoButton_, Gtk::PACK_SHRINK);
    bar_.get_accessible()->set_role(Atk::ROLE_NOTIFICATION);
    add_overlay(bar_);
    // The order matters. show_all first makes the label and button visible, and it would do
    // nothing once no_show_all is set. That flag then keeps a later show_all of the screen from
    // revealing the empty bar, so setPending only has to switch the bar itself.
    bar_.show_all();
    bar_.set_no_show_all(true);
    bar_.hide();
}

void WithUndo::setPending(const std::string& text, std::function<void()> undo) {
    // Replaced on every call, so hiding the bar with an empty text and an empty function also
    // releases the earlier undo.
    undo_ = std::move(undo);
    text_.set_text(text);
    bar_.get_accessible()->set_name(text);
    bar_.set_visible(!text.empty());
}

PageScroll::PageScroll(Gtk::Widget& content, int maxWidth) : maxWidth_(maxWidth) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_overlay_scrolling(false);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_hexpand(true);
    column_.pack_start(content, Gtk::PACK_SHRINK);
    add(column_);
    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    // In the bubble phase, widgets inside the page see a press before this gesture does.
    drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    drag_->signal_drag_begin().connect([this](double, double) {
        dragStart_ = get_vadjustment()->get_value();
    });
    drag_->signal_drag_update().connect([this](double, double dy) {
        // dy counts from the start of the drag, not from the last event, hence the saved start
        // value. From 200, a drag 50 pixels upwards (dy = -50) gives 250, so the page follows the
        // pointer. The adjustment clamps values beyond either end.
        get_vadjustment()->set_value(dragStart_ - dy);
    });
}

void PageScroll::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::ScrolledWindow::on_size_allocate(allocation);
    const int gutter = static_cast<int>(M::gutter(allocation.get_width()));
    // A height of 1000 gives 24; 400 gives 9, raised to 12; 1500 gives 36, lowered to 32.
    const int vertical = std::clamp(static_cast<int>(allocation.get_height() * 0.024), 12, 32);
    // With a gutter of 20, an allocation 600 wide leaves 560 for the column, unless maxWidth_ is
    // smaller.
    const int width = std::min(maxWidth_, allocation.get_width() - 2 * gutter);
    int currentWidth = 0, currentHeight = 0;
    column_.get_size_request(currentWidth, currentHeight);
    // Applying a layout causes another allocation, which ends here once the margin and width
    // match; without this test each layout would schedule the next.
    if (column_.get_margin_top() == vertical && currentWidth == width) return;
    // A new layout from inside an allocation would re-enter it: apply it on the next turn.
    relayout_ = Timer::once(0, [this, vertical, width] {
        column_.set_margin_top(vertical);
        column_.set_margin_bottom(vertical);
        // An allocation narrower than its two gutters gives a negative width, and GTK reads -1 as
        // "no request", so the value is raised to 0.
        column_.set_size_request(std::max(0, width), -1);
    });
}

}  // namespace zuno
