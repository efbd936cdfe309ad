#pragma once

// DownloadActionButton: one title's download display as a button that runs the action its owner
// gives (normally the download control action, see ui/screens/download_actions.h). Forms:
// - wide (the detail page): 50 high, icon and label in the tone colour over a translucent
//   accent fill across the downloaded fraction of its width;
// - compact (the detail page when narrow): a 50 × 50 icon, ringed with the progress when the
//   fraction is known; the label is only its accessible name;
// - episode (episode rows): a 44 × 44 icon; while the download is pending a progress ring round
//   a small icon, otherwise the larger icon; accessible name "{label} · {episode title}".
// Focused in key mode every form shows dark content on the light focus surface, without fill
// or ring. setDisplay() with an unchanged display touches nothing. Main loop only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "ui/controls/download_display.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/surface.h"

namespace zuno {

class DownloadActionButton : public Surface {
public:
    enum class Form { wide, compact, episode };

    // `title`: the episode title of the episode form's accessible name (unused otherwise).
    DownloadActionButton(Form form, std::function<void()> action, std::string title = {});

    // `pending`: the download is queued or transferring (the episode form's ring).
    void setDisplay(const DownloadDisplay& display, bool pending = false);
    const DownloadDisplay& display() const { return display_; }
    Form form() const { return form_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void restyle();
    bool ringShown() const;

    Form form_;
    std::string title_;
    DownloadDisplay display_;
    bool pending_ = false;
    bool shown_ = false;  // a display was set once
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
    MIcon icon_;       // the larger icon
    MIcon ringIcon_;   // the small icon inside the ring
    Gtk::Label label_;
};

}  // namespace zuno
