/*
 * Draws the page for choosing who is watching and the form that creates, edits or deletes a
 * profile. Both build their fixed widgets in the constructor, and update() then brings them in
 * line with the model, redrawing tiles, notice and busy state when they differ from what was last
 * shown. The picker's tiles pass a click straight to the model. The editor works on a draft, name_
 * and avatar_: choosing a face or colour changes the draft, showFaces() redraws the choices and
 * ends in refreshPreview(), and the draft reaches the model when Save is pressed.
 */
#include "ui/screens/profile_screens.h"

#include <algorithm>

#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "data/storage/profile_rules.h"
#include "state/app_model.h"
#include "ui/controls/confirm.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_banner.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_chip.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/profile_avatar.h"
#include "ui/controls/surface.h"
#include "ui/controls/wordmark.h"
#include "ui/screens/profile_editor_rules.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// The position is the colour number of an avatar: showFaces() paints circle c with entry c and
// labels it with avatarColorNames[c]. Both lists must keep the same order and hold at least
// ProfileEditorRules::colours entries, as the loop reads 0 to 7 unchecked.
constexpr std::uint32_t kColours[] = {0xFF5555CC, 0xFF167E83, 0xFFAD4166, 0xFFAF6D29,
                                      0xFF526674, 0xFF2F7A4F, 0xFF7A3FA0, 0xFF2E6FB0};

// A seventh of the window, held between 120 and 190 pixels: 700 gives 100 and so 120, 1280 gives
// 182, 1400 gives 200 and so 190.
int tileWidth(int windowWidth) { return std::clamp(windowWidth / 7, 120, 190); }

// Sets up a flow box as a plain wrapping row. Its own selection is off because the tiles inside
// handle clicks and show the chosen mark themselves.
void wrapSpacing(Gtk::FlowBox& box, int spacing) {
    box.set_selection_mode(Gtk::SELECTION_NONE);
    box.set_homogeneous(false);
    box.set_column_spacing(spacing);
    box.set_row_spacing(spacing);
    // A FlowBox breaks the line after seven children by default, which would split the eight
    // colours even on a wide window. With 32 the available width decides.
    box.set_max_children_per_line(32);
}

// The tile of a profile: its avatar with the name below, and an Edit button under it.
Gtk::Widget& profileTile(AppModel& model, const Profile& profile, int width, bool autofocus) {
    const Strings& s = currentStrings();
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    auto* tile = Gtk::manage(new Surface());
    tile->get_style_context()->add_class("zuno-plain");
    tile->setRadius(22);
    tile->setAccessibleLabel(s.watchAs(profile.name));
    tile->setAutofocus(autofocus);
    tile->set_name("profile-" + profile.id);
    // The closure keeps its own copy of the profile, because the reference points into the model's
    // list, which can change while the tile is still on the page.
    tile->setPrimaryAction([&model, profile] { model.selectProfile(profile); });
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    inner->pack_start(*Gtk::manage(new ProfileAvatar(ProfileRules::avatarFace(profile.avatar),
                                                     ProfileRules::avatarColor(profile.avatar), width, 22)),
                      Gtk::PACK_SHRINK);
    Gtk::Label& name = screenText(profile.name, type::titleMedium, {.wrap = false, .centred = true, .lines = 1});
    // These two lines pin the label to the avatar's width: by itself it asks for one character at
    // most, and the size request raises that to width. Without them a long name would widen its
    // tile and upset the count of tiles per line in rebuildTiles().
    name.set_max_width_chars(1);
    name.set_size_request(width, -1);
    inner->pack_start(name, Gtk::PACK_SHRINK);
    tile->add(*inner);
    column->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* edit = Gtk::manage(new MButton(s.edit, [&model, profile] { model.editProfile(profile); },
                                         {.kind = ButtonKind::ghost, .icon = IconName::pencil, .size = ButtonSize::small}));
    edit->set_halign(Gtk::ALIGN_CENTER);
    edit->set_name("edit-profile-" + profile.id);
    column->pack_start(*edit, Gtk::PACK_SHRINK);
    return *column;
}

// The square tile after the last profile. It passes no profile to editProfile(), which is how a
// new one is asked for.
Gtk::Widget& addTile(AppModel& model, int width, bool autofocus) {
    auto* tile = Gtk::manage(new Surface());
    tile->get_style_context()->add_class("zuno-add-profile");
    tile->setRadius(22);
    tile->setAccessibleLabel(currentStrings().addProfile);
    tile->setAutofocus(autofocus);
    tile->set_name("add-profile");
    setStyle(*tile, "border: 2px solid " + theme::cssColor(palette::border) + "; background-color: transparent;");
    tile->setPrimaryAction([&model] { model.editProfile(std::nullopt); });
    tile->set_size_request(width, width);
    auto* plus = Gtk::manage(new MIcon(IconName::plus, 44, palette::secondaryText));
    tile->add(*plus);
    // Profile tiles are taller, with a name and a button under the avatar. Aligned to the top,
    // this one stays square beside the avatars and is not stretched to the height of the line.
    tile->set_valign(Gtk::ALIGN_START);
    return *tile;
}

}  // namespace

// Builds the frame of the page: top bar, headline, tagline, an empty tile box and an empty note.
// The tiles and the note's text come with update().
ProfilePicker::ProfilePicker(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context) {
    get_style_context()->add_class(theme::kPage);
    const Strings& s = currentStrings();
    AppModel& model = context.model();
    const int gutter = static_cast<int>(M::gutter(context.windowWidth()));

    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    top->set_margin_start(gutter);
    top->set_margin_end(gutter);
    top->set_margin_top(18);
    top->set_margin_bottom(6);
    top->pack_start(*Gtk::manage(new Wordmark()), Gtk::PACK_SHRINK);
    auto* sync = Gtk::manage(new MButton(s.sync, [&model] { model.showSync(); }, {.icon = IconName::cloud}));
    auto* about = Gtk::manage(new MButton(s.about, [&model] { model.showAbout(); }, {.icon = IconName::info}));
    top->pack_end(*sync, Gtk::PACK_SHRINK);
    top->pack_end(*about, Gtk::PACK_SHRINK);
    pack_start(*top, Gtk::PACK_SHRINK);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_margin_top(32);
    column->set_margin_bottom(32);
    column->set_margin_start(gutter);
    column->set_margin_end(gutter);
    column->pack_start(screenText(s.whoIsWatching, type::hero, {.centred = true, .heading = true}), Gtk::PACK_SHRINK);
    Gtk::Label& tagline = screenText(s.tagline, type::bodyLarge, {.colour = "zuno-secondary-text", .centred = true});
    tagline.set_margin_top(8);
    // The gap follows the window's height within limits: a height of 800 gives 40, 400 gives 20
    // and so 24, 1200 gives 60 and so 56.
    tagline.set_margin_bottom(std::clamp(context.windowHeight() / 20, 24, 56));
    column->pack_start(tagline, Gtk::PACK_SHRINK);
    wrapSpacing(tiles_, 28);
    tiles_.set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(tiles_, Gtk::PACK_SHRINK);
    note_ = &screenText("", type::caption, {.colour = "zuno-muted-text", .centred = true});
    note_->set_margin_top(32);
    column->pack_start(*note_, Gtk::PACK_SHRINK);

    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    // Only the height scrolls. Sideways the content has to fit, so rebuildTiles() works out how
    // many tiles a line can take.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*column);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

// Throws away all tiles and draws them anew from the model's list, at the size for the present
// window. Called when the list changes and when the window is resized.
void ProfilePicker::rebuildTiles(const AppModel& model) {
    // get_children() returns a vector of its own, so removing from the box does not disturb the
    // loop.
    for (Gtk::Widget* child : tiles_.get_children()) tiles_.remove(*child);
    AppModel& actions = context_.model();
    const int width = tileWidth(context_.windowWidth());
    const auto& profiles = model.state().profiles.profiles;
    // As many tiles on a line as the page holds, centred: a wrap asks only for one by itself.
    const int gutter = static_cast<int>(M::gutter(context_.windowWidth()));
    // A line of n tiles has n - 1 gaps, so one gap is added to the free width before dividing by
    // tile plus gap. With 1200 pixels between the gutters and tiles of 182, 1228 / 210 gives 5; a
    // sixth would need 1232. At least one tile is placed even when none fits. The 28 must match
    // the spacing given to tiles_ in the constructor.
    const int fit = std::max(1, (context_.windowWidth() - 2 * gutter + 28) / (width + 28));
    // The extra one is the add tile. Three profiles where five tiles fit give a line of four, so
    // the box is no wider than its tiles and can be centred.
    const int perLine = std::min(fit, static_cast<int>(profiles.size()) + 1);
    tiles_.set_min_children_per_line(static_cast<guint>(perLine));
    tiles_.set_max_children_per_line(static_cast<guint>(perLine));
    // One tile takes the focus: the first profile, or the add tile when there are no profiles.
    for (std::size_t i = 0; i < profiles.size(); ++i) addToWrap(tiles_, profileTile(actions, profiles[i], width, i == 0));
    addToWrap(tiles_, addTile(actions, width, profiles.empty()));
    // Widgets made after the constructor's show_all_children() start out hidden and need showing
    // here.
    tiles_.show_all();
}

// Rebuilds the tiles only when the list of profiles differs from the one drawn, since a rebuild
// replaces every tile, including the focused one. The note is cheap and is set each time.
void ProfilePicker::update(const AppModel& model) {
    const AppState& state = model.state();
    if (shown_ != state.profiles.profiles) {
        shown_ = state.profiles.profiles;
        rebuildTiles(model);
    }
    const Strings& s = currentStrings();
    // Both parts are needed: the next line dereferences the email, which may be absent even in the
    // ready phase.
    const bool synced = state.sync.syncStatus.phase == SyncPhase::ready && state.sync.syncStatus.email;
    note_->set_text(synced ? s.profilesSynced(*state.sync.syncStatus.email) : s.profilesStayLocal);
}

// Tile width and tiles per line both depend on the window's width. Before the first update() there
// is no list drawn and nothing to resize.
void ProfilePicker::windowResized() {
    if (shown_) rebuildTiles(context_.model());
}

// Copies the edited profile into a draft, builds preview card and form around it, and fills them
// at the end. Without an id, or with one that matches no profile, profile_ stays empty and the
// form creates a new profile, with no name and avatar code 0.
ProfileEditor::ProfileEditor(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context) {
    get_style_context()->add_class(theme::kPage);
    const Strings& s = currentStrings();
    AppModel& model = context.model();
    const AppState& state = model.state();
    if (state.profiles.editingProfileId) {
        for (const Profile& profile : state.profiles.profiles) {
            if (profile.id == *state.profiles.editingProfileId) profile_ = profile;
        }
    }
    name_ = profile_ ? profile_->name : "";
    avatar_ = profile_ ? profile_->avatar : 0;
    // The set shown first is the one holding the avatar's face, so that its mark is visible at
    // once.
    robots_ = ProfileEditorRules::startsWithRobots(avatar_);
    // From 900 pixels the preview card stands beside the form; below that it goes on top, with a
    // smaller avatar. This is decided once, when the screen is built.
    const bool wide = context.windowWidth() >= 900;
    const int gutter = static_cast<int>(M::gutter(context.windowWidth()));

    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* bar = Gtk::manage(new NavBar({.onBack = [&model] { model.back(); }, .windowWidth = double(context.windowWidth()), .inset = true}));
    back_ = &bar->backButton();
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body->set_margin_start(gutter);
    body->set_margin_end(gutter);
    body->set_margin_top(24);
    body->set_margin_bottom(32);
    body->pack_start(*Gtk::manage(new Eyebrow(s.profiles, palette::accent, false)), Gtk::PACK_SHRINK);
    Gtk::Label& headline = screenText(profile_ ? s.editProfile : s.createAProfile, type::headlineSmall, {.heading = true});
    headline.set_margin_bottom(28);
    body->pack_start(headline, Gtk::PACK_SHRINK);

    auto* layout = Gtk::manage(new Gtk::Box(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, wide ? 40 : 28));
    // The preview card.
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    setStyle(*card, "background-color: " + theme::cssColor(palette::panel) + "; border-radius: 24px; padding: 36px 16px;");
    card->set_size_request(wide ? 340 : -1, -1);
    card->set_valign(Gtk::ALIGN_START);
    // Face 0 and colour 0 only hold the place until showFaces() at the end of the constructor sets
    // the real avatar.
    preview_ = Gtk::manage(new ProfileAvatar(0, 0, wide ? 176 : 120, 24));
    preview_->set_halign(Gtk::ALIGN_CENTER);
    card->pack_start(*preview_, Gtk::PACK_SHRINK);
    previewName_ = &screenText(" ", type::headlineSmall, {.wrap = false, .centred = true, .lines = 1});
    card->pack_start(*previewName_, Gtk::PACK_SHRINK);
    summary_ = &screenText("", type::body, {.colour = "zuno-secondary-text", .centred = true});
    card->pack_start(*summary_, Gtk::PACK_SHRINK);
    card->pack_start(screenText(s.avatarAnyBackground, type::caption, {.colour = "zuno-muted-text", .centred = true}),
                     Gtk::PACK_SHRINK);
    layout->pack_start(*card, Gtk::PACK_SHRINK);

    // The form.
    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    form->set_hexpand(true);
    // Typing changes the draft and the preview; the model is not told until Save.
    nameField_ = Gtk::manage(new MTextField({.label = s.profileName, .autofocus = true, .action = FieldAction::next},
                                            [this](const std::string& text) {
                                                name_ = text;
                                                refreshPreview();
                                            },
                                            [](const std::string&) {}));
    form->pack_start(*nameField_, Gtk::PACK_SHRINK);
    form->pack_start(screenText(s.avatarFace, type::label), Gtk::PACK_SHRINK);
    auto* sets = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    // The chips switch the set on view and leave avatar_ alone. While the other set is shown no
    // face is marked, and the preview keeps the chosen one.
    robotsChip_ = Gtk::manage(new MChip(s.avatarThemeRobots(ProfileEditorRules::robotFaces), robots_, [this] {
        robots_ = true;
        showFaces();
    }));
    animalsChip_ = Gtk::manage(new MChip(s.avatarThemeAnimals(ProfileEditorRules::animalFaces), !robots_, [this] {
        robots_ = false;
        showFaces();
    }));
    sets->pack_start(*robotsChip_, Gtk::PACK_SHRINK);
    sets->pack_start(*animalsChip_, Gtk::PACK_SHRINK);
    form->pack_start(*sets, Gtk::PACK_SHRINK);
    wrapSpacing(faces_, 14);
    form->pack_start(faces_, Gtk::PACK_SHRINK);
    auto* colourLine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    colourLine->pack_start(screenText(s.avatarBackground, type::label), Gtk::PACK_SHRINK);
    colourName_ = &screenText("", type::label, {.colour = "zuno-secondary-text"});
    colourLine->pack_start(*colourName_, Gtk::PACK_SHRINK);
    form->pack_start(*colourLine, Gtk::PACK_SHRINK);
    wrapSpacing(colours_, 12);
    form->pack_start(colours_, Gtk::PACK_SHRINK);
    notice_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    form->pack_start(*notice_, Gtk::PACK_SHRINK);
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    save_ = Gtk::manage(new MButton(s.save, [this, &model] {
        // The busy flag is read at the moment of the click, because the button is disabled only
        // once update() has seen the flag. This keeps a second click from starting another save.
        // The name is passed as typed; only the preview trims it.
        if (!model.state().navigation.busy) model.saveProfile(name_, avatar_);
    }, {.kind = ButtonKind::primary}));
    save_->set_name("save-profile");
    cancel_ = Gtk::manage(new MButton(s.cancel, [&model] { model.back(); }));
    buttons->pack_start(*save_, Gtk::PACK_SHRINK);
    buttons->pack_start(*cancel_, Gtk::PACK_SHRINK);
    form->pack_start(*buttons, Gtk::PACK_SHRINK);
    // Only an existing profile can be deleted. For a new one delete_ stays null, which update()
    // checks.
    if (profile_) {
        form->pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        delete_ = Gtk::manage(new MButton(s.deleteProfile, [this, &model] {
            const Profile profile = *profile_;
            const Strings& t = currentStrings();
            auto* avatar = Gtk::manage(new ProfileAvatar(ProfileRules::avatarFace(profile.avatar),
                                                         ProfileRules::avatarColor(profile.avatar), 64, 16));
            confirm(context_.window(),
                    {.title = t.deleteProfileName(profile.name), .message = t.deleteProfileBody,
                     .confirmLabel = t.deleteLabel, .cancelLabel = t.keepProfile, .leading = avatar},
                    [&model](bool yes) {
                        // The answer uses the model alone and nothing of this screen, so it does
                        // not matter whether the editor still exists when the dialog closes.
                        if (yes) model.deleteProfile();
                    });
        }, {.kind = ButtonKind::destructive, .icon = IconName::trash}));
        delete_->set_halign(Gtk::ALIGN_START);
        delete_->set_name("delete-profile");
        form->pack_start(*delete_, Gtk::PACK_SHRINK);
    }
    layout->pack_start(*form, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*layout, Gtk::PACK_SHRINK);
    page->pack_start(*body, Gtk::PACK_SHRINK);

    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*page);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    // Filling comes last because showFaces() and refreshPreview() write to the chips, the preview
    // card and the colour name, which must all exist by then.
    nameField_->setText(name_);
    showFaces();
}

// The faces of the shown set and the eight colours, marked for the current avatar.
void ProfileEditor::showFaces() {
    const Strings& s = currentStrings();
    robotsChip_->setChosen(robots_);
    animalsChip_->setChosen(!robots_);
    const int face = ProfileRules::avatarFace(avatar_);
    const int colour = ProfileRules::avatarColor(avatar_);
    for (Gtk::Widget* child : faces_.get_children()) faces_.remove(*child);
    // Face numbers run on through both sets: robots are 0 to 5, and animals start at 6 and take
    // ten, 6 to 15. The number is used directly as the index into avatarFaceNames and in the
    // avatar code.
    const int first = robots_ ? 0 : ProfileEditorRules::robotFaces;
    const int count = robots_ ? ProfileEditorRules::robotFaces : ProfileEditorRules::animalFaces;
    for (int f = first; f < first + count; ++f) {
        auto* tile = Gtk::manage(new Surface());
        tile->get_style_context()->add_class("zuno-plain");
        tile->setRadius(14);
        tile->setAccessibleLabel(s.avatarFaceNames[static_cast<std::size_t>(f)]);
        tile->setSelected(f == face);
        tile->setPrimaryAction([this, f] {
            // The draft changes first, since showFaces() reads avatar_ to place the mark and
            // update the preview.
            avatar_ = ProfileEditorRules::chooseFace(avatar_, f);
            showFaces();
        });
        // Each face is drawn on the current background, which is why choosing a colour redraws the
        // faces as well as the circles.
        tile->add(*Gtk::manage(new ProfileAvatar(f, colour, 76, 14)));
        addToWrap(faces_, *tile);
    }
    for (Gtk::Widget* child : colours_.get_children()) colours_.remove(*child);
    for (int c = 0; c < ProfileEditorRules::colours; ++c) {
        auto* circle = Gtk::manage(new Surface());
        circle->setRadius(20);
        circle->set_size_request(40, 40);
        circle->setAccessibleLabel(s.avatarBackgroundNamed(s.avatarColorNames[static_cast<std::size_t>(c)]));
        circle->setSelected(c == colour);
        // A CSS background image is painted over the background colour, so one from the theme
        // would hide the circle's colour unless switched off.
        setStyle(*circle, "background-color: " + theme::cssColor(kColours[c]) + "; background-image: none;");
        if (c == colour) circle->add(*Gtk::manage(new MIcon(IconName::check, 20, palette::white)));
        circle->setPrimaryAction([this, c] {
            avatar_ = ProfileEditorRules::chooseColour(avatar_, c);
            showFaces();
        });
        addToWrap(colours_, *circle);
    }
    faces_.show_all();
    colours_.show_all();
    refreshPreview();
}

// Shows the draft on the preview card and the colour's name beside its label. Runs on its own when
// the name changes and at the end of showFaces() when the avatar does.
void ProfileEditor::refreshPreview() {
    const Strings& s = currentStrings();
    const int face = ProfileRules::avatarFace(avatar_);
    const int colour = ProfileRules::avatarColor(avatar_);
    preview_->setAvatar(face, colour);
    std::string shown = name_;
    // Trims a copy, so name_ and the text being typed keep their blanks. For "  Ana " two leading
    // characters go, then everything from position 3, leaving "Ana". With blanks only, the first
    // erase removes everything, and the second search finds nothing, so npos + 1 wraps to 0 and
    // erasing an empty string is harmless.
    shown.erase(0, shown.find_first_not_of(" \t\n"));
    shown.erase(shown.find_last_not_of(" \t\n") + 1);
    previewName_->set_text(shown.empty() ? " " : shown);
    const std::string& faceName = s.avatarFaceNames[static_cast<std::size_t>(face)];
    const std::string& colourName = s.avatarColorNames[static_cast<std::size_t>(colour)];
    summary_->set_text(s.avatarSummary(faceName, colourName));
    colourName_->set_text(colourName);
}

// Takes over the notice and the busy state only. The draft is never reloaded from the model, so a
// notice that appears after pressing Save leaves the typed name and chosen avatar in place.
void ProfileEditor::update(const AppModel& model) {
    const AppState& state = model.state();
    const Strings& s = currentStrings();
    // Comparing with the notice already drawn keeps the same banner in place over repeated
    // updates. When the notice is gone, the old banner is removed and nothing replaces it.
    if (noticeShown_ != state.navigation.notice) {
        noticeShown_ = state.navigation.notice;
        for (Gtk::Widget* child : notice_->get_children()) notice_->remove(*child);
        if (state.navigation.notice) {
            auto* banner = Gtk::manage(new MBanner(Tone::error, localizeUserMessage(*state.navigation.notice), ""));
            banner->set_name("profile-notice");
            notice_->pack_start(*banner, Gtk::PACK_SHRINK);
            notice_->show_all();
        }
    }
    // While the model is busy the field and the buttons, Back included, are locked, and Save shows
    // the saving label; all are released together when the flag clears.
    if (busyShown_ != state.navigation.busy) {
        busyShown_ = state.navigation.busy;
        save_->setLabel(state.navigation.busy ? s.saving : s.save);
        save_->setEnabled(!state.navigation.busy);
        cancel_->setEnabled(!state.navigation.busy);
        back_->setEnabled(!state.navigation.busy);
        nameField_->setEnabled(!state.navigation.busy);
        if (delete_ != nullptr) delete_->setEnabled(!state.navigation.busy);
    }
}

}  // namespace zuno
