#pragma once

// KeyedList: a row or column of child widgets, one per key, that survives updates. update()
// keeps the widget of every key that is still there (with its focus, its own scroll position
// and whatever state it holds), re-binds it, moves it to its new place, makes widgets only for
// new keys and drops those of keys that are gone. So a list that is refreshed every second never
// rebuilds the row under the user's focus. When the focused child goes, the focus moves to the
// child that takes its place. Main loop only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>

namespace zuno {

class KeyedList : public Gtk::Box {
public:
    // Makes the widget for the entry at `index`; binds an existing or new widget to the entry at
    // `index` (a bind that sees nothing new should leave the widget alone).
    using Make = std::function<std::unique_ptr<Gtk::Widget>(std::size_t index)>;
    using Bind = std::function<void(Gtk::Widget& widget, std::size_t index)>;

    explicit KeyedList(Gtk::Orientation orientation = Gtk::ORIENTATION_VERTICAL, int spacing = 0);
    ~KeyedList() override;

    // `keys` in display order; a key repeated later in the list stands for a separate entry.
    void update(const std::vector<std::string>& keys, const Make& make, const Bind& bind = {});

    std::size_t size() const noexcept { return children_.size(); }
    Gtk::Widget* widgetFor(const std::string& key) const;
    Gtk::Widget* widgetAt(std::size_t index) const;
    const std::string& keyAt(std::size_t index) const { return children_.at(index).key; }
    // How many widgets update() has made since the list was created.
    std::size_t made() const noexcept { return made_; }

private:
    struct Child {
        std::string key;
        std::unique_ptr<Gtk::Widget> widget;
    };
    std::vector<Child> children_;
    std::size_t made_ = 0;
};

}  // namespace zuno
