#pragma once

// QrCodeView: a text as a QR code (error correction M, the smallest version that holds it),
// drawn 220 × 220: a white square, black modules without anti-aliasing, a quiet zone of four
// modules on every side. Carries the accessible label its screen gives it.

#include <string>
#include <vector>

#include <gtkmm/drawingarea.h>

namespace zuno {

class QrCodeView : public Gtk::DrawingArea {
public:
    QrCodeView(const std::string& text, const std::string& accessibleLabel, int size = 220);

    void setText(const std::string& text);

    // The encoded modules, row by row (true = dark); empty when the text cannot be encoded.
    struct Matrix {
        int width = 0;
        std::vector<bool> dark;
    };
    static Matrix encode(const std::string& text);

    // Paints `matrix` into a `size` square at the origin.
    static void paint(cairo_t* cr, const Matrix& matrix, double size);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Matrix matrix_;
};

}  // namespace zuno
