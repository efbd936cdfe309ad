#pragma once

// ProgressRing: a ring of the line colour with the done fraction in accent (stroke 2.5), or,
// while the fraction is not known, an accent arc that turns. Main loop only.

#include <optional>

#include <gtkmm/drawingarea.h>

namespace zuno {

class ProgressRing : public Gtk::DrawingArea {
public:
    explicit ProgressRing(int size = 22);
    ~ProgressRing() override;

    // A fraction (clamped to 0..1), or none for a ring that turns without a value.
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }
    bool turning() const { return tick_ != 0; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

private:
    void updateAnimation();

    std::optional<double> value_ = 0.0;
    guint tick_ = 0;
    double phase_ = 0;
};

}  // namespace zuno
