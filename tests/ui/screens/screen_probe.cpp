/*
 * Reads a live GTK widget tree by walking it depth first, parent before children, and testing the
 * accessible name, role or label text of the mapped widgets. The finders and lists share that one
 * walk and differ in the visitor they pass to it. Nothing is cached, and returned pointers belong
 * to the tree, so they last no longer than their widgets. Taking a picture is separate: it
 * requests a redraw, lets time pass, then copies the window's pixels to a file.
 */
#include "screens/screen_probe.h"

#include <functional>

#include <gdkmm/pixbuf.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include "support/window_input.h"

namespace zuno::test {
namespace {

// When visit returns false, that widget's children are skipped but its siblings are not, so a
// visitor that has its answer must go on returning false.
void walk(Gtk::Widget& root, const std::function<bool(Gtk::Widget&)>& visit) {
    if (!root.get_mapped()) return;
    if (!visit(root)) return;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        std::vector<Gtk::Widget*> children;
        // forall also reaches internal children, which foreach leaves out. They are gathered
        // first, so visit runs after GTK has finished iterating.
        gtk_container_forall(
            container->gobj(),
            [](GtkWidget* child, gpointer data) {
                static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(child));
            },
            &children);
        for (Gtk::Widget* child : children) walk(*child, visit);
    }
}

}  // namespace

std::string accessibleName(Gtk::Widget& widget) {
    auto accessible = widget.get_accessible();
    if (!accessible) return "";
    const char* name = atk_object_get_name(accessible->gobj());
    return name != nullptr ? name : "";
}

Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name, bool prefix) {
    Gtk::Widget* found = nullptr;
    walk(root, [&](Gtk::Widget& widget) {
        if (found != nullptr) return false;
        const std::string own = accessibleName(widget);
        // rfind from position 0 can match only at the start: "Play" finds "Playlist" but not "Now
        // Play".
        if (own == name || (prefix && own.rfind(name, 0) == 0)) {
            found = &widget;
            return false;
        }
        return true;
    });
    return found;
}

Gtk::Entry* findEntry(Gtk::Widget& root, const std::string& name) {
    Gtk::Entry* found = nullptr;
    walk(root, [&](Gtk::Widget& widget) {
        if (found != nullptr) return false;
        if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget); entry && accessibleName(*entry) == name) found = entry;
        return found == nullptr;
    });
    return found;
}

std::vector<Gtk::Widget*> findRole(Gtk::Widget& root, AtkRole role) {
    std::vector<Gtk::Widget*> found;
    walk(root, [&](Gtk::Widget& widget) {
        auto accessible = widget.get_accessible();
        if (accessible && atk_object_get_role(accessible->gobj()) == role) found.push_back(&widget);
        return true;
    });
    return found;
}

std::vector<std::string> shownTexts(Gtk::Widget& root) {
    std::vector<std::string> texts;
    walk(root, [&](Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && !label->get_text().empty())
            texts.push_back(label->get_text());
        return true;
    });
    return texts;
}

bool showsText(Gtk::Widget& root, const std::string& text) {
    for (const auto& shown : shownTexts(root)) {
        if (shown == text) return true;
    }
    return false;
}

std::string focusedName(Gtk::Window& window) {
    Gtk::Widget* focus = window.get_focus();
    return focus != nullptr ? accessibleName(*focus) : "";
}

bool writeScreenshot(Gtk::Window& window, const std::filesystem::path& file) {
    // What was changed last must be painted first.
    window.queue_draw();
    // The condition never holds, so this waits out the whole 150 ms.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    auto gdkWindow = window.get_window();
    if (!gdkWindow) return false;
    auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, window.get_allocated_width(), window.get_allocated_height());
    if (!pixbuf) return false;
    std::filesystem::create_directories(file.parent_path());
    // A failed write throws a Glib::Error; false means there was no window or no picture to save.
    pixbuf->save(file.string(), "png");
    return true;
}

}  // namespace zuno::test
