#pragma once

// Spinner: an indeterminate accent ring whose stroke follows its size; labelled "Loading" in
// the interface language.

#include <gtkmm/drawingarea.h>

namespace zuno {

class Spinner : public Gtk::DrawingArea {
public:
    explicit Spinner(int size = 36);
    ~Spinner() override;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

private:
    int size_;
    guint tick_ = 0;
    double phase_ = 0;
};

}  // namespace zuno
