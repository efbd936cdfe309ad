/*
 * Shows the account step that fits the model's sync status next to a fixed introduction.
 * SyncScreen::update reads the status, replaces the step when its key changes, then hands the step
 * the model and its column width to refresh from. User actions run the other way: a step calls the
 * AppModel, and the outcome comes back through a later update. Typed text lives in the step's
 * fields, so replacing a step discards it, while a change of the busy flag or the error keeps it.
 * SyncStep supplies the leave guard and the error banner that the steps share.
 */
#include "ui/screens/sync_screen.h"

#include <algorithm>

#include "base/text.h"
#include "state/app_model.h"
#include "ui/controls/confirm.h"
#include "ui/controls/m_banner.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/spinner.h"
#include "ui/controls/label_style.h"
#include "ui/screens/download_rows.h"
#include "ui/screens/pairing_view.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/sync_form_rules.h"
#include "ui/strings/format.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

constexpr int pageMaxWidth = 1180;
// Compared with the window's width, not the content's; below it the introduction stands above the
// step.
constexpr double sideBySideMinWidth = 900;
constexpr int columnGap = 48;

// The role tells a screen reader that this is a heading, which the larger type alone cannot.
void headingStyle(Gtk::Label& label, const std::string& text) {
    label.set_text(text);
    styleLabel(label, type::titleLarge);
    label.get_accessible()->set_role(Atk::ROLE_HEADING);
}

// Returns a reference into the model's state, not a copy. Steps read it during an update and copy
// what their callbacks need later, such as busy_ and email_.
const SyncStatus& statusOf(const AppModel& model) { return model.state().sync.syncStatus; }

// A spinner beside a text (checking the account, unlocking, syncing).
class SpinnerLine : public Gtk::Box {
public:
    // Shows its own children here, so an owner can switch the whole line with set_visible alone.
    explicit SpinnerLine(const std::string& text, int size = 20) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), spinner_(size) {
        pack_start(spinner_, Gtk::PACK_SHRINK);
        label_.set_text(text);
        styleLabel(label_, type::bodyMedium, true);
        pack_start(label_, Gtk::PACK_SHRINK);
        show_all();
    }
    void setText(const std::string& text) { label_.set_text(text); }

private:
    Spinner spinner_;
    Gtk::Label label_;
};

// Phase `unavailable`.
class UnavailableStep : public SyncStep {
public:
    explicit UnavailableStep(ScreenContext& context)
        : SyncStep(context), banner_(Tone::neutral, currentStrings().syncUnavailable, "") {
        pack_start(banner_, Gtk::PACK_SHRINK);
        show_all();
    }
    // The banner's text is fixed at construction, so no status change matters here.
    void update(const AppModel&, double) override {}

private:
    MBanner banner_;
};

// Phase `signedOut`: the pairing view with the email form as its fallback, or the email form
// when the user chose it.
class SignedOutStep : public SyncStep {
public:
    // Ends in setUseEmail(false), which creates the pairing view and runs a first update, so the
    // step is complete before the screen updates it.
    explicit SignedOutStep(ScreenContext& context)
        : SyncStep(context),
          email_(MTextField::Options{.label = currentStrings().syncEmail, .action = FieldAction::send,
                                     .purpose = Gtk::INPUT_PURPOSE_EMAIL},
                 [this](const std::string&) { changed(); }, [this](const std::string&) { send(); }),
          send_(currentStrings().syncEmailCode, [this] { send(); },
                MButton::Options{.kind = ButtonKind::primary, .size = ButtonSize::large}),
          usePhone_(currentStrings().pairPhoneTitle, [this] { setUseEmail(false); },
                    MButton::Options{.kind = ButtonKind::ghost}),
          useEmail_(currentStrings().pairUseEmail, [this] { setUseEmail(true); },
                    MButton::Options{.kind = ButtonKind::secondary}) {
        form_.pack_start(email_, Gtk::PACK_SHRINK);
        form_.pack_start(send_, Gtk::PACK_SHRINK);
        pack_start(hostHolder_, Gtk::PACK_SHRINK);
        pack_start(form_, Gtk::PACK_SHRINK);
        pack_start(errorHolder_, Gtk::PACK_SHRINK);
        pack_start(useEmail_, Gtk::PACK_SHRINK);
        pack_start(usePhone_, Gtk::PACK_SHRINK);
        // The order matters: show_all first makes the children visible, and only then are the
        // three parts excluded from later show_all calls. Excluded beforehand, the form would keep
        // its children hidden even when update shows it.
        show_all();
        for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&form_, &useEmail_, &usePhone_})
            part->set_no_show_all(true);
        setUseEmail(false);
    }

    void update(const AppModel& model, double width) override {
        width_ = width;
        const SyncStatus& status = statusOf(model);
        // Kept for changed() and send(), which run between updates and have no status at hand.
        busy_ = status.busy;
        send_.setLabel(status.busy ? currentStrings().syncSending : currentStrings().syncEmailCode);
        send_.setEnabled(SyncFormRules::canSendCode(email_.text(), status.busy));
        const auto& pairing = model.state().sync.pairingState;
        const bool unavailable = pairing && pairing->phase == DevicePairingPhase::unavailable;
        if (host_) host_->update(pairing, width);
        // The form is the exact opposite of the pairing view: it shows when the user chose email,
        // and also when pairing is unavailable. In the second case the view is only hidden, not
        // destroyed.
        const bool hostShown = host_ && !unavailable;
        hostHolder_.set_visible(hostShown);
        form_.set_visible(!hostShown);
        useEmail_.set_visible(hostShown);
        usePhone_.set_visible(useEmail && !unavailableSeen(unavailable));
        showError(errorHolder_, status.error, false);
    }

    bool useEmail = false;

private:
    // Once the service said it has no pairing, the switch buttons go for this step.
    bool unavailableSeen(bool unavailable) {
        if (unavailable) pairingUnavailable_ = true;
        return pairingUnavailable_;
    }

    // Choosing email destroys the pairing view, and going back builds a new one; choosing the
    // phone while a view exists keeps it. The closing update sets the visibility of all parts for
    // the new choice, so callers need do nothing more.
    void setUseEmail(bool value) {
        useEmail = value;
        if (value) {
            // Taken out of its holder before it is destroyed.
            if (host_) hostHolder_.remove(*host_);
            host_.reset();
        } else if (!host_) {
            host_ = std::make_unique<PairingView>(context_.model());
            hostHolder_.pack_start(*host_, Gtk::PACK_SHRINK);
            host_->show();
        }
        update(context_.model(), width_);
    }

    // Runs on each edit. It refreshes just the guard and the button, as the rest of the step does
    // not depend on the typed text.
    void changed() {
        guard(email_.text(), "", "", "");
        send_.setEnabled(SyncFormRules::canSendCode(email_.text(), busy_));
    }

    void send() {
        // The field's send action arrives here without passing the button, so the button's
        // disabled state alone would not stop a blank address or a second request while busy.
        if (!SyncFormRules::canSendCode(email_.text(), busy_)) return;
        // canSendCode accepts an address with spaces around it, so they are removed here.
        context_.model().syncSendCode(std::string(text::trim(email_.text())));
    }

    // The width for updates that setUseEmail starts itself; 600 serves until the screen has passed
    // a real one.
    double width_ = 600;
    bool busy_ = false;
    bool pairingUnavailable_ = false;
    Gtk::Box hostHolder_{Gtk::ORIENTATION_VERTICAL};
    // Null while the user has chosen the email form.
    std::unique_ptr<PairingView> host_;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 14};
    MTextField email_;
    MButton send_;
    Gtk::Box errorHolder_{Gtk::ORIENTATION_VERTICAL};
    MButton usePhone_;
    MButton useEmail_;
};

// Phase `codeSent`.
class CodeStep : public SyncStep {
public:
    // Never handles the address as input: the email comes from the status, and changing it means
    // cancelling the code through the model.
    explicit CodeStep(ScreenContext& context)
        : SyncStep(context),
          code_(MTextField::Options{.label = currentStrings().syncCodeHint, .action = FieldAction::done,
                                    .purpose = Gtk::INPUT_PURPOSE_DIGITS},
                [this](const std::string& text) { changed(text); }, [this](const std::string&) { verify(); }),
          verify_(currentStrings().syncVerify, [this] { verify(); },
                  MButton::Options{.kind = ButtonKind::primary, .size = ButtonSize::large}),
          resend_(currentStrings().syncResend, [this] { resend(); }, MButton::Options{.kind = ButtonKind::ghost}),
          changeEmail_(currentStrings().syncChangeEmail, [this] { context_.model().syncCancelCode(); },
                       MButton::Options{.kind = ButtonKind::ghost}) {
        headingStyle(title_, currentStrings().syncCodeTitle);
        styleLabel(sent_, type::body, true);
        pack_start(title_, Gtk::PACK_SHRINK);
        pack_start(sent_, Gtk::PACK_SHRINK);
        pack_start(code_, Gtk::PACK_SHRINK);
        pack_start(verify_, Gtk::PACK_SHRINK);
        pack_start(errorHolder_, Gtk::PACK_SHRINK);
        recovery_.pack_start(resend_, Gtk::PACK_SHRINK);
        recovery_.pack_start(changeEmail_, Gtk::PACK_SHRINK);
        pack_start(recovery_, Gtk::PACK_SHRINK);
        show_all();
    }

    void update(const AppModel& model, double) override {
        const SyncStatus& status = statusOf(model);
        busy_ = status.busy;
        // Copied so that resend() can use it later; a status without an email leaves it empty, and
        // resend() then does nothing.
        email_ = status.email.value_or("");
        sent_.set_text(currentStrings().syncCodeSent(format::isolate(email_)));
        verify_.setLabel(status.busy ? currentStrings().syncVerifying : currentStrings().syncVerify);
        // Reads the field again because busy may have changed while the text did not; canVerify
        // ignores anything in it that is not a digit.
        verify_.setEnabled(SyncFormRules::canVerify(code_.text(), status.busy));
        resend_.setEnabled(!status.busy);
        changeEmail_.setEnabled(!status.busy);
        showError(errorHolder_, status.error, false);
    }

private:
    void changed(const std::string& typed) {
        // Only digits stay, whichever keyboard typed them.
        const std::string digits = SyncFormRules::codeDigits(typed);
        // The field is rewritten from a zero-delay timer, not from inside its own change callback.
        // The digits are captured by value because the callback's argument may be gone by then.
        // "12-34" becomes "1234", and cleaning that again changes nothing, so a corrected text
        // asks for no further correction.
        if (digits != typed) {
            fixing_ = Timer::once(0, [this, digits] { code_.setText(digits); });
        }
        // The guard sees the cleaned digits, so typing only letters does not arm it.
        guard("", digits, "", "");
        verify_.setEnabled(SyncFormRules::canVerify(digits, busy_));
    }
    void verify() {
        // Cleans the text once more, since the correcting timer may not have run yet when the user
        // presses Enter. The model thus receives ASCII digits only, between 6 and 10 of them.
        const std::string digits = SyncFormRules::codeDigits(code_.text());
        if (SyncFormRules::canVerify(digits, busy_)) context_.model().syncVerifyCode(digits);
    }
    void resend() {
        if (!busy_ && !email_.empty()) context_.model().syncSendCode(email_);
    }

    bool busy_ = false;
    // The address the code was sent to, as of the last update.
    std::string email_;
    Timer fixing_;
    Gtk::Label title_, sent_;
    MTextField code_;
    MButton verify_;
    Gtk::Box errorHolder_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box recovery_{Gtk::ORIENTATION_HORIZONTAL, 10};
    MButton resend_, changeEmail_;
};

// Phase `locked`: checking the account, creating the passphrase or entering it.
class LockedStep : public SyncStep {
public:
    // The value of exists decides the titles, the button and which fields are packed, and it stays
    // fixed for the life of the step. That holds because stepKey contains the same value: once the
    // account check answers, the key changes and a new LockedStep is built.
    LockedStep(ScreenContext& context, std::optional<bool> exists)
        : SyncStep(context), exists_(exists), checking_(currentStrings().syncCheckingAccount),
          unlocking_(currentStrings().syncUnlocking),
          passphrase_(MTextField::Options{.label = currentStrings().syncPassphrase, .password = true,
                                          .action = exists.value_or(false) ? FieldAction::done : FieldAction::next,
                                          .purpose = Gtk::INPUT_PURPOSE_PASSWORD},
                      [this](const std::string&) { changed(); },
                      [this](const std::string&) {
                          // With an existing passphrase there is no repeat field in the form, so
                          // Enter submits at once; otherwise it moves on to the repeat field.
                          if (exists_.value_or(false)) {
                              submit();
                          } else {
                              repeat_.startEditing();
                          }
                      }),
          repeat_(MTextField::Options{.label = currentStrings().syncPassphraseRepeat, .password = true,
                                      .action = FieldAction::done, .purpose = Gtk::INPUT_PURPOSE_PASSWORD},
                  [this](const std::string&) { changed(); }, [this](const std::string&) { submit(); }),
          submit_(exists.value_or(false) ? currentStrings().syncUnlock : currentStrings().syncCreate, [this] { submit(); },
                  MButton::Options{.kind = ButtonKind::primary, .size = ButtonSize::large}),
          forgot_(currentStrings().syncForgot, [this] { forgot(); }, MButton::Options{.kind = ButtonKind::ghost}) {
        const Strings& s = currentStrings();
        pack_start(checking_, Gtk::PACK_SHRINK);
        headingStyle(title_, exists.value_or(false) ? s.syncEnterTitle : s.syncCreateTitle);
        body_.set_text(exists.value_or(false) ? s.syncEnterHint : s.syncCreateBody);
        styleLabel(body_, type::body, true);
        form_.pack_start(title_, Gtk::PACK_SHRINK);
        form_.pack_start(body_, Gtk::PACK_SHRINK);
        form_.pack_start(passphrase_, Gtk::PACK_SHRINK);
        // Left out of the form when unlocking; the member still exists, but stays without a
        // parent.
        if (!exists.value_or(false)) form_.pack_start(repeat_, Gtk::PACK_SHRINK);
        form_.pack_start(submit_, Gtk::PACK_SHRINK);
        form_.pack_start(errorHolder_, Gtk::PACK_SHRINK);
        if (exists.value_or(false)) form_.pack_start(forgot_, Gtk::PACK_SHRINK);
        pack_start(form_, Gtk::PACK_SHRINK);
        pack_start(unlocking_, Gtk::PACK_SHRINK);
        // Shown first and excluded from show_all afterwards, so that update alone decides which of
        // the three parts is visible.
        show_all();
        for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&checking_, &form_, &unlocking_})
            part->set_no_show_all(true);
    }

    void update(const AppModel& model, double) override {
        const SyncStatus& status = statusOf(model);
        busy_ = status.busy;
        // Exactly one part shows. These lines test whether exists_ holds an answer, not what the
        // answer is: no value shows the check, while both true and false show the form, or the
        // unlocking line when busy.
        checking_.set_visible(!exists_);
        // Hiding the form keeps its fields, so if the attempt fails and the key is unchanged, the
        // passphrase is still there to correct.
        form_.set_visible(exists_ && !status.busy);
        unlocking_.set_visible(exists_ && status.busy);
        forgot_.setEnabled(!status.busy);
        refreshButton();
        showError(errorHolder_, status.error, false);
    }

private:
    // Also true while the answer is outstanding, but the form is hidden then.
    bool creating() const { return !exists_.value_or(false); }
    // A new passphrase must meet the length and repeat rules. An existing one only has to be
    // non-empty, so the length rule is not applied to it.
    bool ready() const {
        if (creating()) return SyncFormRules::canCreatePassphrase(passphrase_.text(), repeat_.text(), busy_);
        return !busy_ && !passphrase_.text().empty();
    }
    // Called on each edit and from each update, because readiness depends on both the typed texts
    // and busy_. The mismatch message can only appear while creating.
    void refreshButton() {
        submit_.setEnabled(ready());
        repeat_.setError(creating() && SyncFormRules::passphraseMismatch(passphrase_.text(), repeat_.text())
                             ? currentStrings().syncPassphraseMismatch
                             : "");
    }
    void changed() {
        guard("", "", passphrase_.text(), repeat_.text());
        refreshButton();
    }
    // Creating and unlocking both end in the same model call. ready() is checked again because
    // Enter in a field reaches this without the button.
    void submit() {
        if (ready()) context_.model().syncUnlock(passphrase_.text());
    }
    void forgot() {
        const Strings& s = currentStrings();
        AppModel& model = context_.model();
        // The answer arrives in a callback that captures the model and not this, so it does not
        // depend on the step, which a status change may replace while the question is open.
        confirm(context_.window(),
                {.title = s.syncForgotTitle, .message = s.syncForgotBody, .confirmLabel = s.syncErase,
                 .cancelLabel = s.cancel},
                [&model](bool yes) {
                    if (yes) model.syncResetAccount();
                });
    }

    std::optional<bool> exists_;
    bool busy_ = false;
    SpinnerLine checking_, unlocking_;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 14};
    Gtk::Label title_, body_;
    MTextField passphrase_, repeat_;
    MButton submit_;
    Gtk::Box errorHolder_{Gtk::ORIENTATION_VERTICAL};
    MButton forgot_;
};

// Phase `ready`.
class ReadyStep : public SyncStep {
public:
    // Both the running line and the idle line are built here; update only switches between them
    // and refreshes their texts.
    explicit ReadyStep(ScreenContext& context)
        : SyncStep(context), cloud_(IconName::cloud, 28, palette::success), syncing_(currentStrings().syncInProgress),
          syncNow_(currentStrings().syncNow, [this] { context_.model().syncNow(); },
                   MButton::Options{.kind = ButtonKind::primary, .icon = IconName::refresh, .size = ButtonSize::large}),
          signOut_(currentStrings().syncSignOut, [this] { signOut(); },
                   MButton::Options{.kind = ButtonKind::secondary, .size = ButtonSize::large}) {
        panel_.get_style_context()->add_class("zuno-banner");
        panel_.pack_start(cloud_, Gtk::PACK_SHRINK);
        headingStyle(on_, currentStrings().syncOnTitle);
        panel_.pack_start(on_, Gtk::PACK_SHRINK);
        pack_start(panel_, Gtk::PACK_SHRINK);
        styleLabel(signedIn_, type::body, true);
        pack_start(signedIn_, Gtk::PACK_SHRINK);
        // Matches the circle drawn below: centre 5,5 and radius 5 fill the 10 by 10 area.
        dot_.set_size_request(10, 10);
        dot_.set_valign(Gtk::ALIGN_CENTER);
        dot_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->arc(5, 5, 5, 0, 2 * M_PI);
            // Read at draw time, so a new colour needs only the member and a redraw. The top byte,
            // the alpha, is ignored: the dot is opaque.
            const std::uint32_t c = dotColor_;
            cr->set_source_rgb(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
            cr->fill();
            return true;
        });
        idle_.pack_start(dot_, Gtk::PACK_SHRINK);
        styleLabel(last_, type::bodyMedium, true);
        idle_.pack_start(last_, Gtk::PACK_SHRINK);
        statusLine_.pack_start(syncing_, Gtk::PACK_SHRINK);
        statusLine_.pack_start(idle_, Gtk::PACK_SHRINK);
        pack_start(statusLine_, Gtk::PACK_SHRINK);
        pack_start(errorHolder_, Gtk::PACK_SHRINK);
        buttons_.pack_start(syncNow_, Gtk::PACK_SHRINK);
        buttons_.pack_start(signOut_, Gtk::PACK_SHRINK);
        pack_start(buttons_, Gtk::PACK_SHRINK);
        show_all();
        // Must follow show_all, which has to reach the children of both lines first.
        syncing_.set_no_show_all(true);
        idle_.set_no_show_all(true);
    }

    void update(const AppModel& model, double) override {
        const SyncStatus& status = statusOf(model);
        const Strings& s = currentStrings();
        signedIn_.set_text(s.syncSignedInAs(format::isolate(status.email.value_or(""))));
        // The two lines exclude each other, so the last sync time is hidden during a sync.
        syncing_.set_visible(status.syncing);
        idle_.set_visible(!status.syncing);
        last_.set_text(status.lastSyncAt ? s.syncLastSynced(format::dateTime(*status.lastSyncAt)) : s.syncNever);
        dotColor_ = status.error ? palette::warning : palette::success;
        // Changing the member repaints nothing by itself.
        dot_.queue_draw();
        // A running sync blocks a second one but not signing out; only busy blocks both.
        syncNow_.setEnabled(!status.syncing && !status.busy);
        signOut_.setEnabled(!status.busy);
        // An error here appears as a warning, where the other steps show theirs as an error, and
        // the dot takes the warning colour with it.
        showError(errorHolder_, status.error, true);
    }

private:
    void signOut() {
        const Strings& s = currentStrings();
        AppModel& model = context_.model();
        // As with the forgotten passphrase, the callback holds the model and not the step, which
        // may be replaced before the answer.
        confirm(context_.window(),
                {.title = s.syncSignOutTitle, .message = s.syncSignOutBody, .confirmLabel = s.syncSignOut,
                 .cancelLabel = s.cancel, .destructive = false},
                [&model](bool yes) {
                    if (yes) model.syncSignOut();
                });
    }

    // Members are initialised in this order, whatever order the constructor lists them in.
    Gtk::Box panel_{Gtk::ORIENTATION_HORIZONTAL, 14};
    MIcon cloud_;
    Gtk::Label on_, signedIn_;
    Gtk::Box statusLine_{Gtk::ORIENTATION_HORIZONTAL};
    SpinnerLine syncing_;
    Gtk::Box idle_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::DrawingArea dot_;
    std::uint32_t dotColor_ = palette::success;
    Gtk::Label last_;
    Gtk::Box errorHolder_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
    MButton syncNow_, signOut_;
};

// Only LockedStep takes a value from the status; the others read theirs on update.
std::unique_ptr<SyncStep> makeStep(ScreenContext& context, const SyncStatus& status) {
    switch (status.phase) {
    case SyncPhase::unavailable: return std::make_unique<UnavailableStep>(context);
    case SyncPhase::signedOut: return std::make_unique<SignedOutStep>(context);
    case SyncPhase::codeSent: return std::make_unique<CodeStep>(context);
    case SyncPhase::locked: return std::make_unique<LockedStep>(context, status.passphraseExists);
    // Leaves the switch for the final return, so that each path yields a step.
    case SyncPhase::ready: break;
    }
    return std::make_unique<ReadyStep>(context);
}

}  // namespace

// Registration lasts exactly as long as the step: the destructor gives the guard back, so a
// discarded step cannot leave the model holding unsaved text that no longer exists.
SyncStep::SyncStep(ScreenContext& context) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), context_(context) {
    guard_ = context_.model().registerLeaveGuard();
}

SyncStep::~SyncStep() { context_.model().unregisterLeaveGuard(guard_); }

// Each step passes its own texts and empty strings for fields it lacks. The model is told only
// when the answer flips: typing "a" and then "ab" into an empty field reports once.
void SyncStep::guard(const std::string& email, const std::string& code, const std::string& passphrase,
                     const std::string& repeat) {
    const bool dirty = SyncFormRules::hasTypedText(email, code, passphrase, repeat);
    if (dirty == dirty_) return;
    dirty_ = dirty;
    context_.model().setLeaveGuardDirty(guard_, dirty);
}

// Callers must pass the same box each time, since the old banner is removed from the box given
// now.
void SyncStep::showError(Gtk::Box& into, const std::optional<UserMessage>& error, bool warning) {
    // Nothing to do when the error is the same and the banner's presence agrees with it. Without
    // this, each update, even one from a window resize, would rebuild the banner.
    if (error == shownError_ && (banner_ != nullptr) == error.has_value()) return;
    shownError_ = error;
    if (banner_) {
        into.remove(*banner_);
        banner_.reset();
    }
    if (!error) return;
    banner_ = std::make_unique<MBanner>(warning ? Tone::warning : Tone::error, localizeUserMessage(*error), "");
    into.pack_start(*banner_, Gtk::PACK_SHRINK);
    banner_->show_all();
}

// Builds only the fixed parts. The step holder stays empty until the first update creates a step.
SyncScreen::SyncScreen(ScreenContext& context, std::string key)
    : Screen(std::move(key), currentStrings().sync), context_(context),
      eyebrow_(currentStrings().sync, palette::accent, true), lock_(IconName::lock, 24, palette::success) {
    const Strings& s = currentStrings();
    nav_ = downloadsNavBar(context);
    pack_start(*nav_, Gtk::PACK_SHRINK);
    intro_.pack_start(eyebrow_, Gtk::PACK_SHRINK);
    introTitle_.set_text(s.syncIntroTitle);
    styleLabel(introTitle_, type::headlineSmall);
    introTitle_.get_accessible()->set_role(Atk::ROLE_HEADING);
    intro_.pack_start(introTitle_, Gtk::PACK_SHRINK);
    introBody_.set_text(s.syncIntroBody);
    styleLabel(introBody_, type::bodyLarge, true);
    intro_.pack_start(introBody_, Gtk::PACK_SHRINK);
    privacy_.get_style_context()->add_class("zuno-banner");
    lock_.set_valign(Gtk::ALIGN_START);
    privacy_.pack_start(lock_, Gtk::PACK_SHRINK);
    privacyText_.set_text(s.syncIntroPrivacy);
    styleLabel(privacyText_, type::bodyMedium, true);
    privacy_.pack_start(privacyText_, Gtk::PACK_EXPAND_WIDGET);
    intro_.pack_start(privacy_, Gtk::PACK_SHRINK);
    columns_.pack_start(intro_, Gtk::PACK_SHRINK);
    columns_.pack_start(stepHolder_, Gtk::PACK_EXPAND_WIDGET);
    scroll_ = std::make_unique<PageScroll>(columns_, pageMaxWidth);
    pack_start(*scroll_, Gtk::PACK_EXPAND_WIDGET);
    // Runs while there is no step, so it cannot reveal parts a step keeps hidden.
    show_all();
    layOut();
}

SyncScreen::~SyncScreen() {
    // The step (and its pairing view) goes first: it reaches the model through the context.
    if (step_) stepHolder_.remove(*step_);
    step_.reset();
}

// Must run again whenever the window's width changes, as the column widths are fixed requests
// computed from it.
void SyncScreen::layOut() {
    const double width = context_.windowWidth();
    const double content = std::min<double>(pageMaxWidth, width - 2 * M::gutter(width));
    if (width >= sideBySideMinWidth) {
        columns_.set_orientation(Gtk::ORIENTATION_HORIZONTAL);
        // Four ninths for the introduction and five for the step, after taking off the gap. At the
        // full 1180 that is 1132 to share: 503 and 628 once rounded down, which with the gap of 48
        // still fits.
        intro_.set_size_request(static_cast<int>((content - columnGap) * 4 / 9), -1);
        stepHolder_.set_size_request(static_cast<int>((content - columnGap) * 5 / 9), -1);
    } else {
        columns_.set_orientation(Gtk::ORIENTATION_VERTICAL);
        // Clears the requests of the wide layout; they would otherwise keep the columns at their
        // old minimum widths.
        intro_.set_size_request(-1, -1);
        stepHolder_.set_size_request(-1, -1);
    }
}

void SyncScreen::windowResized() {
    nav_->setWindowWidth(context_.windowWidth());
    layOut();
    // Passes the new width on to the step; the key is unaffected by it, so typed text survives a
    // resize.
    update(context_.model());
}

void SyncScreen::update(const AppModel& model) {
    const SyncStatus& status = model.state().sync.syncStatus;
    // The back button is blocked while an account request is running.
    nav_->backButton().setEnabled(!status.busy);
    const std::string key = SyncFormRules::stepKey(status);
    // The key holds the phase, the passphrase answer and, in the code phase, the email. A code
    // sent to another address therefore starts with an empty field, while busy and errors leave
    // the step in place.
    if (!step_ || key != stepKey_) {
        if (step_) stepHolder_.remove(*step_);
        // The old step is destroyed before the new one is made, so its leave guard is unregistered
        // before the next is registered.
        step_.reset();
        stepKey_ = key;
        step_ = makeStep(context_, status);
        stepHolder_.pack_start(*step_, Gtk::PACK_SHRINK);
        // Plain show, not show_all: the step has already set which of its parts are visible.
        step_->show();
    }
    const double width = context_.windowWidth();
    const double content = std::min<double>(pageMaxWidth, width - 2 * M::gutter(width));
    // The same split as in layOut: at full width side by side the step gets about 628.9, and when
    // stacked the whole content width. A new step is updated here too, right after it is made.
    step_->update(model, width >= sideBySideMinWidth ? (content - columnGap) * 5 / 9 : content);
}

}  // namespace zuno
