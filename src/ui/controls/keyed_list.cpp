/*
 * Reconciles the box's children with a new list of keys. update() moves all current children into
 * a lookup by key, takes back those whose key appears again, makes the others, and finally removes
 * what is left in the lookup. children_ owns the widgets and matches the display order after each
 * update, while the box only holds them.
 */
#include "ui/controls/keyed_list.h"

#include <map>
#include <utility>

#include <gtkmm/window.h>

namespace zuno {

namespace {

// The child of `list` that holds the window's focus, if any.
Gtk::Widget* focusedChild(Gtk::Box& list) {
    // A list that isn't in a window yet has some other widget as its toplevel; the cast then gives
    // null and no focus is tracked.
    auto* window = dynamic_cast<Gtk::Window*>(list.get_toplevel());
    if (window == nullptr) return nullptr;
    Gtk::Widget* focus = window->get_focus();
    while (focus != nullptr && focus->get_parent() != &list) focus = focus->get_parent();
    return focus;
}

}  // namespace

KeyedList::KeyedList(Gtk::Orientation orientation, int spacing) : Gtk::Box(orientation, spacing) {}

KeyedList::~KeyedList() {
    for (auto& child : children_) remove(*child.widget);
}

void KeyedList::update(const std::vector<std::string>& keys, const Make& make, const Bind& bind) {
    Gtk::Widget* focused = focusedChild(*this);
    std::size_t focusedIndex = 0;
    // A multimap, because keys may repeat. Each match is erased once taken, so a widget serves one
    // entry: going from one "a" to two reuses the first and makes a second.
    std::multimap<std::string, std::unique_ptr<Gtk::Widget>> old;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].widget.get() == focused) focusedIndex = i;
        old.emplace(std::move(children_[i].key), std::move(children_[i].widget));
    }
    children_.clear();
    children_.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::unique_ptr<Gtk::Widget> widget;
        if (auto found = old.find(keys[i]); found != old.end()) {
            widget = std::move(found->second);
            old.erase(found);
        } else {
            widget = make(i);
            ++made_;
            pack_start(*widget, Gtk::PACK_SHRINK);
            widget->show();
        }
        if (bind) bind(*widget, i);
        // Places 0 to i - 1 are already final, so this pushes old children not yet matched further
        // back, and they end up behind the new list.
        reorder_child(*widget, static_cast<int>(i));
        children_.push_back(Child{keys[i], std::move(widget)});
    }
    bool focusLost = false;
    for (auto& [key, widget] : old) {
        if (widget.get() == focused) focusLost = true;
        remove(*widget);
    }
    old.clear();
    // The entry that takes the place of the focused one that went takes the focus.
    if (focusLost && !children_.empty()) {
        // If the last of three children had the focus and goes, min(2, 1) picks the new last one.
        const std::size_t index = std::min(focusedIndex, children_.size() - 1);
        children_[index].widget->child_focus(Gtk::DIR_TAB_FORWARD);
    }
}

Gtk::Widget* KeyedList::widgetFor(const std::string& key) const {
    for (const auto& child : children_) {
        if (child.key == key) return child.widget.get();
    }
    return nullptr;
}

Gtk::Widget* KeyedList::widgetAt(std::size_t index) const {
    return index < children_.size() ? children_[index].widget.get() : nullptr;
}

}  // namespace zuno
