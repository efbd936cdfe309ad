#include "ui/controls/confirm.h"

#include <algorithm>
#include <memory>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "ui/controls/m_button.h"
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
            return true;
        });
        show_all();
        cancel_.grab_focus();
    }

private:
    void answer(bool confirmed) {
        if (answered_) return;
        answered_ = true;
        hide();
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

Gtk::Window* confirm(Gtk::Window& parent, ConfirmOptions options, std::function<void(bool)> done) {
    return new ConfirmDialog(parent, std::move(options), std::move(done));
}

Task<bool> confirmAsync(Gtk::Window& parent, ConfirmOptions options) {
    auto answered = std::make_shared<Event>();
    auto result = std::make_shared<bool>(false);
    confirm(parent, std::move(options), [answered, result](bool confirmed) {
        *result = confirmed;
        answered->set();
    });
    co_await answered->wait();
    co_return *result;
}

}  // namespace zuno
