/*
 * Answers test questions about a live GTK window by walking its widget tree and asking GTK and ATK
 * about each widget. One recursive walk, parents before children, feeds the text, name and role
 * searches, and each search keeps its results in variables its visitor captures. Text collection
 * adds a geometric test of what is really on screen, while the name and role searches take undrawn
 * widgets too. The screenshot bypasses the tree and reads pixels from the display server.
 */
#include "support/window_queries.h"

#include <functional>

#include <gdk/gdk.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

namespace zuno::test {

namespace {

// The visitor has no way to stop the walk, so a search for one widget must ignore the visits after
// its first match.
void forEach(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
    visit(root);
    // forall: internal children too (a button's label, a scrolled window's viewport).
    if (GTK_IS_CONTAINER(root.gobj())) {
        // Children are gathered before the descent because the C callback receives only one data
        // pointer, here the vector.
        std::vector<Gtk::Widget*> children;
        gtk_container_forall(
            GTK_CONTAINER(root.gobj()),
            [](GtkWidget* child, gpointer data) {
                // Glib::wrap returns a C++ object of the matching gtkmm type even for children GTK
                // created itself, which is what lets the casts to Gtk::Label work.
                static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
            },
            &children);
        for (Gtk::Widget* child : children) forEach(*child, visit);
    }
}

// Drawn: visible and mapped with a size, and some of it inside the toplevel.
bool drawn(Gtk::Widget& widget) {
    // GTK reports a size of 1 by 1 until a widget's first allocation, so 1 counts as not laid out.
    if (!widget.get_visible() || !widget.get_mapped() || widget.get_allocated_width() <= 1 ||
        widget.get_allocated_height() <= 1 || !widget.get_child_visible())
        return false;
    Gtk::Widget* top = widget.get_toplevel();
    if (top == nullptr) return false;
    int x = 0, y = 0;
    if (!widget.translate_coordinates(*top, 0, 0, x, y)) return false;
    // Touching an edge is outside: at x = -50 a widget 50 wide ends at 0 and fails, while one 51
    // wide still shows a column.
    if (x + widget.get_allocated_width() <= 0 || y + widget.get_allocated_height() <= 0) return false;
    if (x >= top->get_allocated_width() || y >= top->get_allocated_height()) return false;
    // A scrolled part that is scrolled away lies outside its viewport's window.
    for (Gtk::Widget* parent = widget.get_parent(); parent != nullptr; parent = parent->get_parent()) {
        // Each scrolling ancestor is tested, since nested ones clip separately. A label at y = 420
        // in a viewport 400 high fails here although a toplevel 600 high contains it.
        if (!GTK_IS_VIEWPORT(parent->gobj()) && !GTK_IS_SCROLLED_WINDOW(parent->gobj())) continue;
        int px = 0, py = 0;
        if (!widget.translate_coordinates(*parent, 0, 0, px, py)) continue;
        if (px + widget.get_allocated_width() <= 0 || py + widget.get_allocated_height() <= 0 ||
            px >= parent->get_allocated_width() || py >= parent->get_allocated_height())
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> visibleTexts(Gtk::Widget& root) {
    std::vector<std::string> texts;
    forEach(root, [&](Gtk::Widget& widget) {
        auto* label = dynamic_cast<Gtk::Label*>(&widget);
        if (label != nullptr && !label->get_text().empty() && drawn(*label)) texts.push_back(label->get_text());
    });
    return texts;
}

Gtk::Widget* focusedWidget(Gtk::Window& window) { return window.get_focus(); }

// An empty ATK name counts as none. A widget with no name at all yields an empty string, so
// searching for "" matches unnamed widgets.
std::string accessibleName(Gtk::Widget& widget) {
    AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
    const char* name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
    if (name != nullptr && *name != '\0') return name;
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
    return {};
}

AtkRole accessibleRole(Gtk::Widget& widget) {
    AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
    return accessible != nullptr ? atk_object_get_role(accessible) : ATK_ROLE_INVALID;
}

bool sensitive(Gtk::Widget& widget) {
    if (!widget.is_sensitive()) return false;
    AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
    if (accessible == nullptr) return true;
    // Unlike the accessible object, which stays GTK's, the state set comes with a reference that
    // must be released.
    AtkStateSet* states = atk_object_ref_state_set(accessible);
    const bool enabled = states == nullptr || atk_state_set_contains_state(states, ATK_STATE_ENABLED);
    if (states != nullptr) g_object_unref(states);
    return enabled;
}

// Labels are passed over at first, so a button named "Play" wins even when a caption "Play" stands
// earlier in the tree.
Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name) {
    Gtk::Widget* found = nullptr;
    forEach(root, [&](Gtk::Widget& widget) {
        if (found == nullptr && accessibleName(widget) == name && !GTK_IS_LABEL(widget.gobj())) found = &widget;
    });
    if (found != nullptr) return found;
    // A plain text has no control of its own: the label itself.
    forEach(root, [&](Gtk::Widget& widget) {
        if (found == nullptr && accessibleName(widget) == name) found = &widget;
    });
    return found;
}

std::vector<Gtk::Widget*> findByRole(Gtk::Widget& root, AtkRole role) {
    std::vector<Gtk::Widget*> found;
    forEach(root, [&](Gtk::Widget& widget) {
        if (accessibleRole(widget) == role) found.push_back(&widget);
    });
    return found;
}

bool screenshot(Gtk::Window& window, const std::filesystem::path& file) {
    auto gdkWindow = window.get_window();
    if (!gdkWindow || !window.get_mapped()) return false;
    // Everything drawn so far reaches the server first.
    gdk_display_sync(gdk_window_get_display(gdkWindow->gobj()));
    // The pixbuf is owned here and must be released whether or not the save succeeds.
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdkWindow->gobj(), 0, 0, window.get_allocated_width(),
                                                   window.get_allocated_height());
    if (pixels == nullptr) return false;
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixels, file.c_str(), "png", &error, nullptr) != 0;
    if (error != nullptr) g_error_free(error);
    g_object_unref(pixels);
    return saved;
}

}  // namespace zuno::test
