#pragma once

// MTab: one tab of a TabTrack; the selected tab shows an accent dot and the line colour.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "ui/controls/surface.h"

namespace zuno {

class MTab : public Surface {
public:
    MTab(const std::string& label, bool selected, std::function<void()> action);
    void setChosen(bool selected);
    // A new text (a count that changes) without rebuilding the tab under the focus.
    void setLabel(const std::string& label);

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::DrawingArea dot_;
    Gtk::Label label_;
};

}  // namespace zuno
