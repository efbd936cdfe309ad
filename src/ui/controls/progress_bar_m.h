#pragma once

// ProgressBarM: a determinate or indeterminate bar in given colours; it fills from the start
// edge, so it mirrors in right-to-left languages.

#include <cstdint>
#include <optional>

#include <gtkmm/drawingarea.h>

namespace zuno {

class ProgressBarM : public Gtk::DrawingArea {
public:
    // An empty value draws the indeterminate bar.
    ProgressBarM(std::optional<double> value, int height, std::uint32_t color, std::uint32_t track);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

private:
    std::optional<double> value_;
    std::uint32_t color_, track_;
    guint tick_ = 0;
    double phase_ = 0;
};

}  // namespace zuno
