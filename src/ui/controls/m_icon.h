#pragma once

// MIcon: one line icon at a given size, tinted with a fixed colour or, by default, the current
// text colour of its place in the style tree (so it turns ink on a highlighted surface).

#include <cstdint>
#include <optional>
#include <string>

#include <gtkmm/drawingarea.h>

#include "ui/theme/icons.h"

namespace zuno {

class MIcon : public Gtk::DrawingArea {
public:
    explicit MIcon(IconName icon, int size = 20, std::optional<std::uint32_t> color = {});

    void setIcon(IconName icon);
    void setColor(std::optional<std::uint32_t> color);
    void setOverlay(std::string overlay);
    IconName icon() const { return icon_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_direction_changed(Gtk::TextDirection previous) override;

private:
    IconName icon_;
    int size_;
    std::optional<std::uint32_t> color_;
    std::string overlay_;
};

}  // namespace zuno
