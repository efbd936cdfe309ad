#pragma once

// SyncScreen (route `sync`): what sync is and the step the account is at: sign in with a phone
// (the pairing view) or by email and a mailed code, create or enter the passphrase, then the
// status with Sync now and Sign out. The step is built afresh, its fields empty, whenever the
// phase, whether a passphrase exists or (while a code is awaited) the email changes; its leave
// guard is armed while any of its fields holds text. Main loop only.

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "data/records/user_message.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/page_scroll.h"
#include "ui/screens/screen.h"

namespace zuno {

class ScreenContext;
class SyncStep;

class SyncScreen : public Screen {
public:
    SyncScreen(ScreenContext& context, std::string key);
    ~SyncScreen() override;

    void update(const AppModel& model) override;
    void windowResized() override;

    // The step shown now (for tests).
    SyncStep* step() const { return step_.get(); }

private:
    void layOut();

    ScreenContext& context_;
    std::unique_ptr<NavBar> nav_;
    Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL, 48};
    Gtk::Box intro_{Gtk::ORIENTATION_VERTICAL, 14};
    Eyebrow eyebrow_;
    Gtk::Label introTitle_, introBody_;
    Gtk::Box privacy_{Gtk::ORIENTATION_HORIZONTAL, 14};
    MIcon lock_;
    Gtk::Label privacyText_;
    Gtk::Box stepHolder_{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<SyncStep> step_;
    std::string stepKey_;
    std::unique_ptr<PageScroll> scroll_;
};

// One step of the sync screen. Registers its leave guard for as long as it lives.
class SyncStep : public Gtk::Box {
public:
    SyncStep(ScreenContext& context);
    ~SyncStep() override;
    virtual void update(const AppModel& model, double width) = 0;

protected:
    // Re-arms the leave guard from the step's texts.
    void guard(const std::string& email, const std::string& code, const std::string& passphrase,
               const std::string& repeat);
    // The status error under the inputs (a warning when `warning`), or nothing.
    void showError(Gtk::Box& into, const std::optional<UserMessage>& error, bool warning);

    ScreenContext& context_;

private:
    unsigned long long guard_ = 0;
    bool dirty_ = false;
    std::optional<UserMessage> shownError_;
    std::unique_ptr<Gtk::Widget> banner_;
};

}  // namespace zuno
