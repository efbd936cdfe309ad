/*
 * Encodes a text into a grid of modules whenever the text is set, and paints the stored grid on
 * each draw. encode and paint are static and share nothing but the Matrix, so they can be used
 * without a widget.
 */
#include "ui/controls/qr_code_view.h"

#include <qrencode.h>

namespace zuno {

QrCodeView::QrCodeView(const std::string& text, const std::string& accessibleLabel, int size) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_IMAGE);
    get_accessible()->set_name(accessibleLabel);
    setText(text);
}

void QrCodeView::setText(const std::string& text) {
    matrix_ = encode(text);
    queue_draw();
}

QrCodeView::Matrix QrCodeView::encode(const std::string& text) {
    Matrix matrix;
    // Version 0 asks for the smallest version that holds the data; 8-bit mode keeps every byte.
    QRcode* code = QRcode_encodeData(static_cast<int>(text.size()),
                                     reinterpret_cast<const unsigned char*>(text.data()), 0,
                                     QR_ECLEVEL_M);
    // The library returns null when it cannot encode the text, for instance when it is too long.
    // The zero width then makes paint leave a plain white square.
    if (code == nullptr) return matrix;
    matrix.width = code->width;
    matrix.dark.resize(static_cast<std::size_t>(code->width) * code->width);
    // Each library byte packs several flags about a module; only the lowest bit tells dark from
    // light.
    for (std::size_t i = 0; i < matrix.dark.size(); ++i) matrix.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

void QrCodeView::paint(cairo_t* cr, const Matrix& matrix, double size) {
    cairo_save(cr);
    // Module edges often fall between pixels, where smoothing would leave grey seams between dark
    // neighbours.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, size, size);
    cairo_fill(cr);
    if (matrix.width > 0) {
        // The 8 adds the quiet zone on both sides: a width of 25 makes 33 modules, so at size 220
        // each is about 6.67 pixels and the first starts near 26.67.
        const double module = size / (matrix.width + 8);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int y = 0; y < matrix.width; ++y) {
            for (int x = 0; x < matrix.width; ++x) {
                if (!matrix.dark[static_cast<std::size_t>(y) * matrix.width + x]) continue;
                cairo_rectangle(cr, (x + 4) * module, (y + 4) * module, module, module);
            }
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The largest square that fits is centred: 300 by 220 gives 220, moved 40 to the right.
    const double size = std::min(get_allocated_width(), get_allocated_height());
    cr->translate((get_allocated_width() - size) / 2, (get_allocated_height() - size) / 2);
    paint(cr->cobj(), matrix_, size);
    return true;
}

}  // namespace zuno
