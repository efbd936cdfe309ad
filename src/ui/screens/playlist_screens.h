#pragma once

// The playlist screens: the list of playlists with their cards (status, main button, menu, the
// remove and clear dialogs), the add and edit form (paste detection on the address, the native
// file chooser, the unsaved-changes guard over its fields) and the import progress screen with
// one row per library. Main loop only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "base/task_scope.h"
#include "data/providers/playlist_input.h"
#include "data/records/catalog.h"
#include "data/providers/m3u/m3u_file_reader.h"
#include "ui/controls/keyed_list.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class CheckboxRow;
class MButton;
class MChip;
class MTextField;
class ScreenContext;

// The clear dialog, shared by a playlist's card and the import screen; `confirmed` runs on yes.
void confirmClear(ScreenContext& context, const std::string& playlistName, std::function<void()> confirmed);

class PlaylistsScreen : public Screen {
public:
    PlaylistsScreen(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {Slice::navigation, Slice::playlists}; }
    void update(const AppModel& model) override;

private:
    // What a card shows.
    struct CardShown {
        Playlist playlist;
        bool active = false;
        bool busy = false;
        bool operator==(const CardShown&) const = default;
    };
    // Draws a card; returns its main button.
    MButton& fillCard(Gtk::Box& card, const Playlist& playlist, bool active, bool busy, bool first);

    ScreenContext& context_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 16};  // the notice and the empty state
    KeyedList cards_{Gtk::ORIENTATION_VERTICAL, 16};
    std::map<std::string, std::optional<CardShown>> cardsShown_;
    bool cardsBuilt_ = false;
    std::optional<std::vector<Playlist>> shownPlaylists_;
    std::optional<std::string> shownActive_;
    std::optional<UserMessage> shownNotice_;
    std::optional<bool> shownBusy_;
};

class PlaylistFormScreen : public Screen {
public:
    PlaylistFormScreen(ScreenContext& context, const ScreenChoice& choice);
    ~PlaylistFormScreen() override;
    SliceMask slices() const override { return {Slice::navigation, Slice::playlists}; }
    void update(const AppModel& model) override;
    // Reads the file the chooser gave, off the loop; a refusal shows in the form's banner.
    void readFile(const std::string& path);

private:
    void change(PlaylistInput form);
    void showType();
    void chooseFile();
    void submit();

    ScreenContext& context_;
    bool editing_;
    PlaylistInput form_;
    std::string initialGuard_;
    unsigned long long guard_ = 0;
    M3uFileReader reader_;
    TaskScope reading_;
    Timer pasted_;
    Glib::RefPtr<Gtk::FileChooserNative> chooser_;
    sigc::connection chosen_;

    Gtk::Label* hint_ = nullptr;
    MTextField* name_ = nullptr;
    std::vector<MChip*> typeChips_;
    Gtk::Box* addressBox_ = nullptr;
    MTextField* address_ = nullptr;
    MTextField* username_ = nullptr;
    MTextField* password_ = nullptr;
    Gtk::Box* fileRow_ = nullptr;
    Gtk::Label* fileName_ = nullptr;
    MButton* chooseFile_ = nullptr;
    CheckboxRow* allowHttp_ = nullptr;
    Gtk::Box* notice_ = nullptr;
    MButton* save_ = nullptr;
    MButton* back_ = nullptr;
    std::optional<UserMessage> fileError_;
    // The banners drawn (the file's refusal, then the notice); none: to be drawn again.
    std::optional<std::vector<UserMessage>> shownNotices_;
    std::optional<bool> shownBusy_;
};

class PlaylistImportScreen : public Screen {
public:
    PlaylistImportScreen(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {Slice::navigation, Slice::playlists}; }
    void update(const AppModel& model) override;

private:
    ScreenContext& context_;
    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 14};
    std::optional<PlaylistImportProgress> shown_;
    std::optional<bool> shownBusy_;
};

}  // namespace zuno
