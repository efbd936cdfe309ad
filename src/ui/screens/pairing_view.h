#pragma once

// PairingView: the sync screen's way to sign in with a phone. It asks the model to start
// pairing once its first frame is drawn (never again on later updates) and stops the pairing
// when it goes. It shows the QR code of the pairing link (a spinner panel until one exists),
// the address to visit and the code, what the pairing waits for and its notice, and announces
// every new code to screen readers through a live region. A link whose address is not
// acceptable never reaches the QR code (the pairing reports itself unavailable then). Main
// loop only.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "data/sync/device_pairing_state.h"
#include "data/sync/pairing_rules.h"
#include "ui/controls/qr_code_view.h"
#include "ui/controls/spinner.h"

namespace zuno {

class AppModel;

class PairingView : public Gtk::Box {
public:
    explicit PairingView(AppModel& model);
    ~PairingView() override;

    // The pairing's state as the model holds it (none before it started).
    void update(const std::optional<DevicePairingState>& state, double availableWidth);
    // What the live region last announced (for tests and assistive technology).
    std::string announcement() const { return announcer_.get_text(); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void announce(const std::string& text);

    AppModel& model_;
    bool started_ = false;
    std::optional<DevicePairingState> drawn_;
    std::optional<std::string> announcedCode_;
    Timer startTimer_;
    Timer announceTimer_;
    Gtk::Label heading_;
    Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL, 28};
    Gtk::Box codePanel_{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<QrCodeView> qr_;
    Gtk::Box waitingPanel_{Gtk::ORIENTATION_VERTICAL};
    Spinner panelSpinner_{36};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label scanHint_, visit_, code_;
    Gtk::Box waiting_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Spinner waitingSpinner_{20};
    Gtk::Label waitingText_;
    Gtk::Label notice_;
    Gtk::Label announcer_;
};

}  // namespace zuno
