/*
 * Holds the modal yes/no dialog, in callback and awaited form, and a control that offers a list of
 * actions. The ways of answering the dialog meet in one step that hides the window, schedules its
 * deletion and runs the callback. The control picks its shape from the number of actions: hidden
 * for none, a direct button for one, and for more a button whose popover menu is built at the
 * first opening and reused. Menu rows look their action up by index in the stored list, so that
 * list must keep its order once the menu exists.
 */
#include "ui/input/dialogs.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// The dialog and what it answers to; deletes itself once answered.
class ConfirmDialog : public Gtk::Window {
public:
    ConfirmDialog(Gtk::Window& parent, ConfirmOptions options, std::function<void(bool)> done)
        : Gtk::Window(Gtk::WINDOW_TOPLEVEL),
          done_(std::move(done)),
          cancel_(options.cancelLabel, [this] { answer(false); },
                  MButton::Options{ButtonKind::secondary, {}, ButtonSize::large}),
          confirm_(options.confirmLabel, [this] { answer(true); },
                   MButton::Options{options.destructive ? ButtonKind::destructive : ButtonKind::primary,
                                    options.destructive ? std::optional(IconName::trash) : std::nullopt,
                                    ButtonSize::large}) {
        set_transient_for(parent);
        set_modal(true);
        set_decorated(false);
        set_resizable(false);
        set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
        set_default_size(520, -1);
        set_title(options.title);
        box_.get_style_context()->add_class("zuno-dialog");
        // Fits the parent with 64 to spare but stays within 280 to 520: a parent 500 wide gives
        // 436, one 320 wide gives 280.
        box_.set_size_request(std::min(520, std::max(280, parent.get_width() - 64)), -1);
        if (options.leading != nullptr) box_.pack_start(*options.leading, Gtk::PACK_SHRINK);
        title_.set_text(options.title);
        title_.set_xalign(0);
        title_.set_line_wrap(true);
        title_.set_max_width_chars(30);
        title_.get_style_context()->add_class(theme::styleClass(type::headlineSmall));
        message_.set_text(options.message);
        message_.set_xalign(0);
        message_.set_line_wrap(true);
        message_.set_max_width_chars(40);
        message_.get_style_context()->add_class(theme::styleClass(type::body));
        message_.get_style_context()->add_class("zuno-secondary-text");
        buttons_.set_halign(Gtk::ALIGN_END);
        buttons_.set_margin_top(12);
        buttons_.pack_start(cancel_, Gtk::PACK_SHRINK);
        buttons_.pack_start(confirm_, Gtk::PACK_SHRINK);
        box_.pack_start(title_, Gtk::PACK_SHRINK);
        box_.pack_start(message_, Gtk::PACK_SHRINK);
        box_.pack_start(buttons_, Gtk::PACK_SHRINK);
        add(box_);
        get_accessible()->set_role(Atk::ROLE_ALERT);
        get_accessible()->set_name(options.title);
        signal_key_press_event().connect(
            [this](GdkEventKey* event) {
                if (event->keyval != GDK_KEY_Escape && event->keyval != GDK_KEY_Back) return false;
                answer(false);
                return true;
            },
            false);
        signal_delete_event().connect([this](GdkEventAny*) {
            answer(false);
            // Reports the close as handled, so GTK does not destroy a window that deletes itself.
            return true;
        });
        show_all();
        cancel_.grab_focus();
    }

private:
    void answer(bool confirmed) {
        // Clicks or keys that arrive between the first answer and the deletion are ignored.
        if (answered_) return;
        answered_ = true;
        hide();
        // The local keeps the callback alive if a nested main loop inside it lets the timer delete
        // this dialog.
        auto done = std::move(done_);
        // Delete on the next loop turn: the answer may come from inside one of our handlers.
        closing_ = Timer::once(0, [this] { delete this; });
        if (done) done(confirmed);
    }

    std::function<void(bool)> done_;
    bool answered_ = false;
    Timer closing_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label title_, message_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
    MButton cancel_, confirm_;
};

}  // namespace

// The caller must not delete the window, and the returned pointer dangles once the timer set by
// the answer has fired.
Gtk::Window* confirm(Gtk::Window& parent, ConfirmOptions options, std::function<void(bool)> done) {
    return new ConfirmDialog(parent, std::move(options), std::move(done));
}

Task<bool> confirmAsync(Gtk::Window& parent, ConfirmOptions options) {
    auto answered = std::make_shared<Event>();
    auto result = std::make_shared<bool>(false);
    // The value must be stored before set(), as the resumed coroutine reads it.
    confirm(parent, std::move(options), [answered, result](bool confirmed) {
        *result = confirmed;
        answered->set();
    });
    co_await answered->wait();
    co_return *result;
}

MoreActions::MoreActions(std::vector<MoreAction> actions, const std::string& label, bool compact,
                         ButtonKind kind, bool large)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), actions_(std::move(actions)) {
    const ButtonSize size = large ? ButtonSize::large : ButtonSize::normal;
    if (actions_.empty()) {
        // Keeps a parent's show_all() from bringing the empty box back.
        set_no_show_all(true);
        hide();
        return;
    }
    if (actions_.size() == 1) {
        const MoreAction& only = actions_.front();
        // The action's own kind wins over the shared one; compact applies to the menu button only.
        button_ = std::make_unique<MButton>(
            only.label, only.action,
            MButton::Options{only.kind.value_or(kind), only.icon, size, false, only.enabled});
    } else {
        button_ = std::make_unique<MButton>(
            label, [this] { openMenu(); },
            MButton::Options{kind, compact ? std::optional(IconName::more) : std::nullopt, size, compact});
    }
    pack_start(*button_, Gtk::PACK_SHRINK);
}

MoreActions::~MoreActions() = default;

// False until the first opening, as the popover does not exist before it.
bool MoreActions::menuOpen() const { return menu_ && menu_->get_visible(); }

std::vector<Surface*> MoreActions::menuRows() const {
    std::vector<Surface*> rows;
    // Borrowed pointers: rows_ owns the rows, and it stays empty until the first opening.
    for (const auto& row : rows_) rows.push_back(row.get());
    return rows;
}

void MoreActions::openMenu() {
    if (actions_.size() < 2 || !button_) return;
    if (!menu_) {
        menu_ = std::make_unique<Gtk::Popover>(*button_);
        menu_->set_position(Gtk::POS_BOTTOM);
        menu_->get_style_context()->add_class("zuno-menu");
        list_.set_size_request(200, -1);
        for (std::size_t i = 0; i < actions_.size(); ++i) {
            const MoreAction& entry = actions_[i];
            auto row = std::make_unique<Surface>();
            row->get_style_context()->add_class("zuno-menu-row");
            // An entry without a kind compares unequal and gets the plain look, even if the
            // control's shared kind is destructive.
            const bool destructive = entry.kind == ButtonKind::destructive;
            if (destructive) row->get_style_context()->add_class("destructive");
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            if (entry.icon) {
                auto* icon = Gtk::make_managed<MIcon>(*entry.icon, 20);
                content->pack_start(*icon, Gtk::PACK_SHRINK);
            }
            auto* text = Gtk::make_managed<Gtk::Label>(entry.label);
            text->set_xalign(0);
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            text->set_max_width_chars(34);
            content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            row->add(*content);
            row->set_size_request(-1, 44);
            row->setAccessibleLabel(entry.label);
            // A disabled entry gets no action, which is also how the focus search below knows to
            // skip it.
            if (entry.enabled) {
                row->setPrimaryAction([this, i] {
                    // Close first and give focus back to the menu button; then run the action.
                    menu_->popdown();
                    button_->grab_focus();
                    // Copied because the action may destroy this control, and with it the list,
                    // while it runs.
                    auto action = actions_[i].action;
                    if (action) action();
                });
            }
            list_.pack_start(*row, Gtk::PACK_SHRINK);
            rows_.push_back(std::move(row));
        }
        menu_->add(list_);
        list_.show_all();
        // Also covers closing without a choice, such as a click outside the menu.
        menu_->signal_closed().connect([this] { button_->grab_focus(); });
    }
    // Anchored 8 pixels below the button.
    Gdk::Rectangle anchor(0, button_->get_allocated_height() + 8 - 1, button_->get_allocated_width(), 1);
    // A button 44 high gives a one-pixel strip at y 51 whose lower edge is at 52, 8 below the
    // button. Set at each opening, since the button may have been resized.
    menu_->set_pointing_to(anchor);
    menu_->popup();
    // Keys start at the first enabled row; with every entry disabled no row is focused here.
    for (const auto& row : rows_) {
        if (row->hasPrimaryAction()) {
            row->grab_focus();
            break;
        }
    }
}

}  // namespace zuno
