#pragma once

// The profile picker ("Who's watching?": a tile per profile, an add tile, About and Sync) and the
// profile editor (name, face set, face, background colour with a live preview; delete for an
// existing profile). Nothing is stored until Save. Main loop only.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "data/records/catalog.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class MButton;
class MChip;
class MBanner;
class MTextField;
class ProfileAvatar;
class ScreenContext;
class Surface;

class ProfilePicker : public Screen {
public:
    ProfilePicker(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {Slice::profiles, Slice::sync}; }
    void update(const AppModel& model) override;
    void windowResized() override;

private:
    void rebuildTiles(const AppModel& model);

    ScreenContext& context_;
    Gtk::FlowBox tiles_;
    Gtk::Label* note_ = nullptr;
    std::optional<std::vector<Profile>> shown_;
};

class ProfileEditor : public Screen {
public:
    ProfileEditor(ScreenContext& context, const ScreenChoice& choice);
    SliceMask slices() const override { return {Slice::navigation, Slice::profiles}; }
    void update(const AppModel& model) override;

private:
    void showFaces();
    void refreshPreview();

    ScreenContext& context_;
    std::optional<Profile> profile_;
    std::string name_;
    int avatar_ = 0;
    bool robots_ = true;

    ProfileAvatar* preview_ = nullptr;
    Gtk::Label* previewName_ = nullptr;
    Gtk::Label* summary_ = nullptr;
    Gtk::Label* colourName_ = nullptr;
    MTextField* nameField_ = nullptr;
    MChip* robotsChip_ = nullptr;
    MChip* animalsChip_ = nullptr;
    Gtk::FlowBox faces_;
    Gtk::FlowBox colours_;
    Gtk::Box* notice_ = nullptr;
    MButton* save_ = nullptr;
    MButton* cancel_ = nullptr;
    MButton* back_ = nullptr;
    MButton* delete_ = nullptr;
    std::optional<UserMessage> noticeShown_;
    std::optional<bool> busyShown_;
};

}  // namespace zuno
