#pragma once

// ProgressRing: a determinate ring (accent on the line colour).

#include <gtkmm/drawingarea.h>

namespace zuno {

class ProgressRing : public Gtk::DrawingArea {
public:
    explicit ProgressRing(int size = 22);
    void setValue(double value);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double value_ = 0;
};

}  // namespace zuno
