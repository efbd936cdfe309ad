#pragma once

// DecisionRow: two buttons for a decision: side by side with equal widths when at least 396
// pixels are available, stacked (first on top) otherwise; at most 560 wide, 10-pixel gaps.

#include <gtkmm/box.h>

#include "base/event_loop.h"
#include "ui/controls/m_button.h"

namespace zuno {

class DecisionRow : public Gtk::Box {
public:
    DecisionRow(MButton& first, MButton& second);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    MButton& first_;
    MButton& second_;
    Timer relayout_;
};

}  // namespace zuno
