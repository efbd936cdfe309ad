#pragma once

// ModalCard: a modal card over a window (the confirmation dialog, the guide dialog, the movie
// dialog of the downloads): a panel-coloured card centred on its parent, at most a given width,
// with a title and a body the owner fills. Escape, the Back key and closing the window close it.
// It deletes itself on the loop turn after it closes, so it may be closed from inside one of
// its own handlers. Main loop only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "base/event_loop.h"

namespace zuno {

class ModalCard : public Gtk::Window {
public:
    // Made on the heap: the card owns itself from here on.
    static ModalCard* open(Gtk::Window& parent, const std::string& title, int maxWidth = 520);

    // What the card holds below its title; shown when the owner calls present().
    Gtk::Box& body() { return body_; }
    // Above the title (such as an avatar); not owned.
    void setLeading(Gtk::Widget& widget);
    // Shows the card and focuses `focus` (the first control when none).
    void present(Gtk::Widget* focus = nullptr);
    // Runs once when the card closes, for whatever reason.
    void onClosed(std::function<void()> closed) { closed_ = std::move(closed); }
    void close();
    bool closing() const { return closing_; }

protected:
    ModalCard(Gtk::Window& parent, const std::string& title, int maxWidth);
    ~ModalCard() override;

private:
    std::function<void()> closed_;
    bool closing_ = false;
    Timer deletion_;
    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label title_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 10};
};

}  // namespace zuno
