/*
 * Asks a yes/no question on a modal card and delivers one answer. Both buttons and the closing of
 * the card end in answer(), which gives up the callback on its first call, so whichever comes
 * first decides. confirmDiscard() and confirmAsync() are thin layers over confirm(): one splits
 * the answer into two callbacks, the other turns it into an awaited value.
 */
#include "ui/controls/confirm.h"

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "ui/controls/m_button.h"
#include "ui/controls/modal_card.h"
#include "ui/strings/strings.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// The question on a modal card; answers once, with no when the card closes any other way.
class ConfirmDialog : public ModalCard {
public:
    ConfirmDialog(Gtk::Window& parent, ConfirmOptions options, std::function<void(bool)> done)
        : ModalCard(parent, options.title, 520),
          done_(std::move(done)),
          cancel_(options.cancelLabel, [this] { answer(false); },
                  MButton::Options{ButtonKind::secondary, {}, ButtonSize::large}),
          confirm_(options.confirmLabel, [this] { answer(true); },
                   MButton::Options{options.destructive ? ButtonKind::destructive : ButtonKind::primary,
                                    options.destructive ? std::optional(IconName::trash) : std::nullopt,
                                    ButtonSize::large}) {
        if (options.leading != nullptr) setLeading(*options.leading);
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
        body().pack_start(message_, Gtk::PACK_SHRINK);
        body().pack_start(buttons_, Gtk::PACK_SHRINK);
        get_accessible()->set_role(Atk::ROLE_ALERT);
        // After a button has answered, this hook finds the callback gone and does nothing.
        onClosed([this] { answer(false); });
        present(&cancel_);
    }

private:
    // The callback moves into a local and the member is emptied before close(), because closing
    // can run the onClosed hook, which calls answer(false) again. Confirm thus reports true, and
    // the nested false finds nothing to call. With the local, no member is touched after close().
    void answer(bool confirmed) {
        auto done = std::move(done_);
        done_ = nullptr;
        if (!closing()) close();
        if (done) done(confirmed);
    }

    std::function<void(bool)> done_;
    Gtk::Label message_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
    MButton cancel_, confirm_;
};

}  // namespace

Gtk::Window* confirm(Gtk::Window& parent, ConfirmOptions options, std::function<void(bool)> done) {
    return new ConfirmDialog(parent, std::move(options), std::move(done));
}

void confirmDiscard(Gtk::Window& parent, std::function<void()> discard, std::function<void()> keep) {
    const Strings& S = currentStrings();
    confirm(parent, ConfirmOptions{S.discardTitle, S.discardBody, S.discard, S.keepEditing, true, nullptr},
            [discard = std::move(discard), keep = std::move(keep)](bool confirmed) {
                // `keep` may be empty, but `discard` must be callable: calling an empty
                // std::function throws.
                if (confirmed) {
                    discard();
                } else if (keep) {
                    keep();
                }
            });
}

Task<bool> confirmAsync(Gtk::Window& parent, ConfirmOptions options) {
    // Event and result are shared with the callback, so they live as long as either side holds
    // them.
    auto answered = std::make_shared<Event>();
    auto result = std::make_shared<bool>(false);
    confirm(parent, std::move(options), [answered, result](bool confirmed) {
        *result = confirmed;
        // Set only after the result is stored, so the resumed waiter reads the real answer.
        answered->set();
    });
    co_await answered->wait();
    co_return *result;
}

}  // namespace zuno
