/*
 * Shows the state of a phone pairing and starts and stops that pairing along with its own life.
 * The first draw schedules the start on a timer, the model's state then comes back through update,
 * and the destructor stops what was started. Update is driven by one question, whether link, user
 * code and address are all present: it decides between QR code and spinner panel and shows or
 * hides the address and the code. A new code is also passed to a hidden label that screen readers
 * follow.
 */
#include "ui/screens/pairing_view.h"

#include <glibmm/markup.h>

#include "state/app_model.h"
#include "ui/controls/live_region.h"
#include "ui/screens/sync_form_rules.h"
#include "ui/controls/label_style.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

constexpr int qrSide = 220;
constexpr double besideMinWidth = 520;

// Returns a reference into the current strings without copying. The offline case leaves the switch
// and shares the final return, which also covers a value outside the listed cases.
const std::string& noticeText(PairingNotice notice) {
    const Strings& s = currentStrings();
    switch (notice) {
    case PairingNotice::expired: return s.pairPhoneExpired;
    case PairingNotice::denied: return s.pairPhoneCancelled;
    case PairingNotice::failed: return s.pairPhoneFailed;
    case PairingNotice::offline: break;
    }
    return s.pairPhoneOffline;
}

}  // namespace

PairingView::PairingView(AppModel& model) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 18), model_(model) {
    const Strings& s = currentStrings();
    heading_.set_text(s.pairPhoneTitle);
    styleLabel(heading_, type::titleLarge);
    heading_.get_accessible()->set_role(Atk::ROLE_HEADING);
    pack_start(heading_, Gtk::PACK_SHRINK);

    waitingPanel_.set_size_request(qrSide, qrSide);
    waitingPanel_.get_style_context()->add_class("zuno-message-tile");
    panelSpinner_.set_valign(Gtk::ALIGN_CENTER);
    waitingPanel_.pack_start(panelSpinner_, Gtk::PACK_EXPAND_WIDGET);
    // The spinner panel holds the place of the QR code and has the same side length, so swapping
    // them does not shift the texts beside it.
    codePanel_.pack_start(waitingPanel_, Gtk::PACK_SHRINK);
    codePanel_.set_valign(Gtk::ALIGN_START);
    codePanel_.set_halign(Gtk::ALIGN_START);
    body_.pack_start(codePanel_, Gtk::PACK_SHRINK);

    scanHint_.set_text(s.pairScanHint);
    styleLabel(scanHint_, type::bodyLarge);
    styleLabel(visit_, type::body, true);
    styleLabel(code_, type::headlineSmall);
    code_.set_selectable(true);
    // A selectable label would otherwise be a stop for the Tab key; the code can still be selected
    // with the pointer.
    code_.set_can_focus(false);
    code_.get_style_context()->add_class("zuno-pair-code");
    waiting_.pack_start(waitingSpinner_, Gtk::PACK_SHRINK);
    styleLabel(waitingText_, type::bodyMedium, true);
    waiting_.pack_start(waitingText_, Gtk::PACK_SHRINK);
    styleLabel(notice_, type::bodyMedium);
    texts_.pack_start(scanHint_, Gtk::PACK_SHRINK);
    texts_.pack_start(visit_, Gtk::PACK_SHRINK);
    texts_.pack_start(code_, Gtk::PACK_SHRINK);
    texts_.pack_start(waiting_, Gtk::PACK_SHRINK);
    texts_.pack_start(notice_, Gtk::PACK_SHRINK);
    texts_.set_valign(Gtk::ALIGN_CENTER);
    body_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(body_, Gtk::PACK_SHRINK);

    // Read by screen readers as it changes; drawn as nothing.
    announcer_.set_opacity(0);
    announcer_.set_size_request(1, 1);
    // Ellipsis and a width of one character keep a long announcement from widening the view, as
    // the label still takes part in the layout.
    announcer_.set_ellipsize(Pango::ELLIPSIZE_END);
    announcer_.set_max_width_chars(1);
    announceAsLiveRegion(announcer_);
    pack_start(announcer_, Gtk::PACK_SHRINK);
    show_all();
    // Set after the show_all above, so that a later show_all by a container does not bring up a
    // notice that should be hidden.
    notice_.set_no_show_all(true);
    notice_.hide();
}

PairingView::~PairingView() {
    // Stopped without a word to the listeners' screens: this view is going away.
    if (started_) model_.stopPairing();
}

bool PairingView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool result = Gtk::Box::on_draw(cr);
    // The flag is raised before the timer is set, so further draws cannot schedule a second start.
    // It also tells the destructor whether there is a pairing to stop: a view that was never drawn
    // has none.
    if (!started_) {
        started_ = true;
        // After the first frame, so the view shows before the first request leaves.
        startTimer_ = Timer::once(0, [this] { model_.startPairing(); });
    }
    return result;
}

void PairingView::update(const std::optional<DevicePairingState>& state, double availableWidth) {
    // Done before the early return, because the width can change while the state does not. At
    // exactly 520 the texts already stand beside the code.
    body_.set_orientation(availableWidth >= besideMinWidth ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    // With no state on either side the two are equal, but the second test still lets the call
    // through; otherwise a first update without a state would leave the waiting text unset.
    if (drawn_ == state && drawn_) return;
    drawn_ = state;
    const Strings& s = currentStrings();
    // All three values are required together, since the lines below dereference each of them when
    // this is true.
    const bool hasLink = state && state->link && state->userCode && state->verificationUrl;
    if (hasLink) {
        // The first link replaces the spinner panel; a later link only changes the text of the QR
        // view already in place.
        if (!qr_) {
            codePanel_.remove(waitingPanel_);
            qr_ = std::make_unique<QrCodeView>(*state->link, s.pairQrLabel, qrSide);
            codePanel_.pack_start(*qr_, Gtk::PACK_SHRINK);
            // The constructor's show_all ran before this widget existed, so it has to be shown by
            // itself.
            qr_->show();
        } else {
            qr_->setText(*state->link);
        }
    } else if (qr_) {
        // Taken out of the panel before it is destroyed; the next link then creates a new view.
        codePanel_.remove(*qr_);
        qr_.reset();
        codePanel_.pack_start(waitingPanel_, Gtk::PACK_SHRINK);
    }
    const std::string visit = hasLink ? s.pairPhoneVisit(SyncFormRules::visitAddress(*state->verificationUrl)) : "";
    const std::string code = hasLink ? PairingRules::displayCode(*state->userCode) : "";
    visit_.set_visible(hasLink);
    visit_.set_text(visit);
    code_.set_visible(hasLink);
    // Wide letter spacing (in 1/1024 points) so that each character reads on its own.
    code_.set_markup("<span letter_spacing=\"6144\">" + Glib::Markup::escape_text(code).raw() + "</span>");
    // Assistive technology gets the bare code, without the markup that spaces it.
    code_.get_accessible()->set_name(code);
    // Every phase other than signing in reads as waiting, and so does having no state yet.
    waitingText_.set_text(state && state->phase == DevicePairingPhase::signingIn ? s.pairPhoneSigningIn : s.pairWaiting);
    if (state && state->notice) {
        setColoredText(notice_, noticeText(*state->notice), palette::warning);
        notice_.show();
    } else {
        notice_.hide();
    }
    // Compared with the last announced code, so a change of phase or notice under the same code
    // stays silent. The unset optional differs from any string, so the first code is announced.
    if (hasLink && announcedCode_ != *state->userCode) {
        announcedCode_ = *state->userCode;
        const std::string text = SyncFormRules::codeAnnouncement(s.pairPhoneTitle, s.pairScanHint, visit, code);
        // After the frame that shows the code.
        announceTimer_ = Timer::once(0, [this, text] { announce(text); });
    }
}

void PairingView::announce(const std::string& text) {
    // The text is set both as label content and as accessible name, so the two agree for whichever
    // a reader uses.
    announcer_.set_text(text);
    if (auto accessible = announcer_.get_accessible()) accessible->set_name(text);
}

}  // namespace zuno
