#pragma once

// The settings screen of the active profile (sorting per library, playback, poster size,
// language, about) and the choice sheets it opens from the end edge; the same file gives the
// provider browser its sort sheet, which stays open while choices are made. Every value comes
// from the model and every choice goes through its actions. Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/catalog/sort_options.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class ScreenContext;
class SideSheet;

// One choice of a sheet and the groups they come in.
struct Choice {
    std::string label;
    std::string detail;
    bool selected = false;
    bool enabled = true;
    std::function<void()> action;
};

struct ChoiceGroup {
    std::string title;  // empty: no title
    std::vector<Choice> choices;
};

// A choice sheet: a titled panel 400 wide at the end edge, its groups drawn again by refresh()
// (so selections follow the saved values), and an optional footer.
class ChoiceSheet {
public:
    using Groups = std::function<std::vector<ChoiceGroup>()>;
    using Footer = std::function<void(Gtk::Box& footer)>;

    ChoiceSheet(ScreenContext& context, std::string title, Groups groups, Footer footer = {});
    ~ChoiceSheet();

    void open();
    void close();
    bool isOpen() const;
    // Draws the groups again; the focus stays on the choice at the same place.
    void refresh();

private:
    void focusInitial();

    std::string title_;
    Groups groups_;
    Footer footer_;
    std::unique_ptr<SideSheet> sheet_;
    Gtk::Box* list_ = nullptr;
    Gtk::Box* footerBox_ = nullptr;
};

// The title sort's label for a library ("Channel number" for the live library's provider order).
std::string titleSortLabel(Library library, TitleSort sort);
// Why the browsed playlist cannot sort by `sort`; empty when it can.
std::string unavailableReason(TitleSort sort, const SortAvailability& availability);

// The browser's sort sheet for `library`: choosing saves at once and the sheet stays open.
std::unique_ptr<ChoiceSheet> showSortSheet(ScreenContext& context, Library library);

class SettingsScreen : public Screen {
public:
    SettingsScreen(ScreenContext& context, const ScreenChoice& choice);
    ~SettingsScreen() override;
    SliceMask slices() const override { return {Slice::settings, Slice::profiles, Slice::browse}; }
    void update(const AppModel& model) override;

private:
    void rebuild(const AppModel& model);
    void openSheet(std::string title, ChoiceSheet::Groups groups);

    ScreenContext& context_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
    std::unique_ptr<ChoiceSheet> sheet_;
};

}  // namespace zuno
