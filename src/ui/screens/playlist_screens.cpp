/*
 * Builds the pages that list the playlists, add or edit one, and follow an import, and passes what
 * the user does to AppModel. State comes back through update(), where each screen compares the
 * model with what it last drew and leaves unchanged parts alone. The list and import constructors
 * set up a frame whose changing content waits for the first update(). The form also keeps its own
 * draft: change() sends each edit to the model, and update() takes the model's draft back when the
 * two differ.
 */
#include "ui/screens/playlist_screens.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "data/providers/m3u/m3u_urls.h"
#include "data/providers/provider_exception.h"
#include "state/app_model.h"
#include "ui/controls/badge.h"
#include "ui/controls/checkbox_row.h"
#include "ui/controls/confirm.h"
#include "ui/controls/decision_row.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_banner.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_chip.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/more_actions.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/spinner.h"
#include "ui/controls/state_message.h"
#include "ui/screens/playlist_form_rules.h"
#include "ui/screens/playlist_import_rules.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/strings/format.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"
#include "ui/theme/icons.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// The order in which the import card draws its rows.
constexpr Library kLibraries[] = {Library::LIVE, Library::MOVIES, Library::SERIES};

// A page that scrolls under a navigation bar, at most 1180 wide between the gutters.
Gtk::Box& scrollingPage(Gtk::Box& screen, NavBar& bar) {
    // The bar is packed before the scroller and outside it, so it stays in place while the column
    // moves.
    screen.pack_start(bar, Gtk::PACK_SHRINK);
    // Gtk::manage leaves the column to the container it is put in, so callers fill the returned
    // reference and do not delete it.
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    screen.pack_start(*Gtk::manage(new PageScroll(*column, 1180)), Gtk::PACK_EXPAND_WIDGET);
    return *column;
}

// A round mark: a disc of `colour` with an icon, or an empty ring without one; `size` 8 is the
// status dot, always filled.
Gtk::Widget& rowMark(std::optional<IconName> icon, std::uint32_t colour, int size = 24) {
    auto* mark = Gtk::manage(new Gtk::DrawingArea());
    mark->set_size_request(size, size);
    mark->set_valign(Gtk::ALIGN_CENTER);
    // The values are captured by copy because GTK calls this whenever the mark needs painting,
    // long after rowMark() has returned.
    mark->signal_draw().connect([icon, colour, size](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Takes one byte of a 0xRRGGBB colour and scales it to cairo's 0 to 1. For 0x336699, shift
        // 16 gives 0x33, which is 51, and 51 / 255 is 0.2.
        const auto channel = [colour](int shift) { return ((colour >> shift) & 0xFF) / 255.0; };
        if (size < 24) {
            cr->arc(size / 2.0, size / 2.0, size / 2.0, 0, 2 * G_PI);
            cr->set_source_rgb(channel(16), channel(8), channel(0));
            cr->fill();
            return true;
        }
        // The centre is fixed for a 24 pixel mark. A disc fills it with radius 12; a ring has
        // radius 10 and a 2 pixel line, so it covers 9 to 11 and is not clipped at the edge.
        cr->arc(12, 12, icon ? 12 : 10, 0, 2 * G_PI);
        cr->set_source_rgb(channel(16), channel(8), channel(0));
        if (icon) {
            cr->fill();
            // The icon is 14 wide at offset 5, which leaves 5 on the other side and so centres it
            // in 24.
            Icons::paint(cr->cobj(), *icon, 5, 5, 14, palette::ink, false);
        } else {
            cr->set_line_width(2);
            cr->stroke();
        }
        return true;
    });
    return *mark;
}

}  // namespace

// Runs `confirmed` on a yes and does nothing on a no. The failed card of the list and the failed
// import share this question and pass their own action.
void confirmClear(ScreenContext& context, const std::string& playlistName, std::function<void()> confirmed) {
    const Strings& s = currentStrings();
    confirm(context.window(),
            {.title = s.clearPlaylistTitle(playlistName), .message = s.clearPlaylistBody,
             .confirmLabel = s.clearAndRetry, .cancelLabel = s.cancel},
            [confirmed = std::move(confirmed)](bool yes) {
                if (yes) confirmed();
            });
}

// --- The list ------------------------------------------------------------------------------

PlaylistsScreen::PlaylistsScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context) {
    get_style_context()->add_class(theme::kPage);
    // The button callbacks below keep this reference, so the model has to outlive the screen.
    AppModel& model = context.model();
    auto* bar = Gtk::manage(new NavBar({.onBack = [&model] { model.back(); }, .windowWidth = double(context.windowWidth()), .inset = true}));
    Gtk::Box& column = scrollingPage(*this, *bar);
    const Strings& s = currentStrings();
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    titles->pack_start(screenText(s.yourPlaylists, type::headlineSmall, {.heading = true}), Gtk::PACK_SHRINK);
    titles->pack_start(screenText(s.sharedByEveryProfile, type::body, {.colour = "zuno-secondary-text"}), Gtk::PACK_SHRINK);
    header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    auto* add = Gtk::manage(new MButton(s.menuAddPlaylist, [&model] { model.addPlaylistScreen(); },
                                        {.kind = ButtonKind::primary, .icon = IconName::plus}));
    add->set_valign(Gtk::ALIGN_START);
    add->set_name("add-playlist");
    header->pack_end(*add, Gtk::PACK_SHRINK);
    column.pack_start(*header, Gtk::PACK_SHRINK);
    // Two containers because they are refreshed differently: content_ (the notice and the empty
    // state) is emptied and rebuilt on a change, while cards_ keeps its widgets by playlist id.
    column.pack_start(content_, Gtk::PACK_SHRINK);
    column.pack_start(cards_, Gtk::PACK_SHRINK);
    show_all_children();
}

void PlaylistsScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    // These four values are all that the drawing below takes from the state. Anything new drawn
    // from it has to join this test and the copies after it, or a change to it alone would not
    // show.
    if (shownPlaylists_ == state.playlists.playlists && shownActive_ == state.playlists.activePlaylistId && shownNotice_ == state.navigation.notice &&
        shownBusy_ == state.navigation.busy) {
        return;
    }
    shownPlaylists_ = state.playlists.playlists;
    shownActive_ = state.playlists.activePlaylistId;
    shownNotice_ = state.navigation.notice;
    shownBusy_ = state.navigation.busy;
    removeChildren(content_);
    const Strings& s = currentStrings();
    AppModel& actions = context_.model();
    if (state.navigation.notice) {
        auto* banner = Gtk::manage(new MBanner(Tone::error, localizeUserMessage(*state.navigation.notice), ""));
        auto* dismiss = Gtk::manage(new MButton(s.dismiss, [&actions] { actions.dismissError(); },
                                                {.kind = ButtonKind::ghost, .icon = IconName::close}));
        banner->setAction(*dismiss);
        content_.pack_start(*banner, Gtk::PACK_SHRINK);
    }
    if (state.playlists.playlists.empty()) {
        auto* empty = Gtk::manage(new StateMessage(Tone::neutral, s.addXtreamProvider, ""));
        // With no playlist there is no card whose main button could ask for the focus, so this
        // button does.
        auto* add = Gtk::manage(new MButton(s.menuAddPlaylist, [&actions] { actions.addPlaylistScreen(); },
                                            {.kind = ButtonKind::primary, .icon = IconName::plus, .autofocus = true}));
        empty->addAction(*add);
        content_.pack_start(*empty, Gtk::PACK_SHRINK);
    }
    // A card is drawn again only when its playlist (or whether it is active, or the busy flag)
    // changed, so the focus stays in the cards that did not.
    std::vector<std::string> keys;
    for (const Playlist& playlist : state.playlists.playlists) keys.push_back(playlist.id);
    const bool busy = state.navigation.busy;
    const std::optional<std::string> active = state.playlists.activePlaylistId;
    // The first callback makes an empty card and the second fills it. The keys were collected in
    // the order of the playlists, so the index given to the second also finds the playlist in the
    // state.
    cards_.update(
        keys,
        [](std::size_t) {
            auto card = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            setStyle(*card, "background-color: " + theme::cssColor(palette::panel) + "; border-radius: 20px; padding: 20px;");
            return card;
        },
        [&](Gtk::Widget& widget, std::size_t index) {
            const Playlist& playlist = state.playlists.playlists[index];
            CardShown shown{playlist, active == playlist.id, busy};
            // A new id gets an empty entry here, which equals no CardShown, so a card is filled
            // the first time it appears.
            auto& drawn = cardsShown_[playlist.id];
            if (drawn == shown) return;
            // Autofocus goes to the top card of the first update alone; a later redraw must not
            // pull the focus away from where the user has moved it. This has to be worked out
            // before `drawn` is assigned, since it asks whether the entry was still empty.
            const bool first = !drawn.has_value() && index == 0 && !cardsBuilt_;
            drawn = shown;
            auto& card = static_cast<Gtk::Box&>(widget);
            // The focus was in the card drawn again: it goes to the card's main button.
            const bool focused = card.get_focus_child() != nullptr;
            // fillCard() begins by removing the card's children, the focused one included, which
            // is why `focused` is read before this call.
            MButton& main = fillCard(card, playlist, shown.active, busy, first);
            if (focused) {
                // The widgets just made are still hidden, so they are shown before the button is
                // asked to take the focus, without waiting for the show_all() at the end of
                // update().
                card.show_all();
                main.grab_focus();
            }
        });
    cardsBuilt_ = true;
    content_.show_all();
    cards_.show_all();
}

// Empties the card and builds it again from the playlist. It returns the main button so that
// update() can put the focus back, and leaves showing the new widgets to the caller.
MButton& PlaylistsScreen::fillCard(Gtk::Box& card, const Playlist& playlist, bool active, bool busy, bool first) {
    removeChildren(card);
    const Strings& s = currentStrings();
    AppModel& actions = context_.model();
    const bool importing = playlist.syncing;
    // A running refresh outranks the error of an earlier one: while syncing, the card shows the
    // spinner and a cancel button, and the warning with its retry row stays away.
    const bool failed = playlist.error.has_value() && !importing;
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* nameLine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    nameLine->pack_start(screenText(playlist.name, type::titleLarge, {.wrap = false, .heading = true, .lines = 1}),
                         Gtk::PACK_SHRINK);
    if (active) nameLine->pack_start(*Gtk::manage(new Badge(s.playlistActive)), Gtk::PACK_SHRINK);
    texts->pack_start(*nameLine, Gtk::PACK_SHRINK);
    // Three cases: a file has no address and gets an empty text, a link is shown in the form
    // M3uUrls::display gives it and not as stored, and an Xtream server is shown as it is.
    const std::string address = playlist.type == PlaylistType::m3uFile   ? std::string()
                                : playlist.type == PlaylistType::m3uUrl ? M3uUrls::display(playlist.baseUrl)
                                                                         : playlist.baseUrl;
    texts->pack_start(screenText(format::isolate(address), type::body, {.colour = "zuno-secondary-text", .wrap = false, .lines = 1}),
                      Gtk::PACK_SHRINK);
    auto* status = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    std::string statusText;
    if (importing) {
        status->pack_start(*Gtk::manage(new Spinner(16)), Gtk::PACK_SHRINK);
        statusText = s.refreshingCatalog;
    } else {
        status->pack_start(rowMark(std::nullopt, failed ? palette::warning : palette::success, 8), Gtk::PACK_SHRINK);
        // The text does not depend on `failed`. After a refresh that went wrong, the line still
        // gives the time in lastSync, if there is one; the dot's colour and the banner further
        // down tell of the error.
        statusText = playlist.lastSync ? s.lastRefreshed(format::dateTime(*playlist.lastSync)) : s.noSuccessfulRefresh;
    }
    Gtk::Label& statusLabel = screenText(statusText, type::caption, {.colour = "zuno-muted-text"});
    statusLabel.set_name("playlist-status-" + playlist.id);
    status->pack_start(statusLabel, Gtk::PACK_SHRINK);
    texts->pack_start(*status, Gtk::PACK_SHRINK);
    top->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    buttons->set_valign(Gtk::ALIGN_START);
    // Both labels lead to the same selectPlaylist() call; being active changes the wording, the
    // icon and the emphasis. The callback holds its own copy of the playlist, since `playlist`
    // here refers into model state that may be replaced before the click.
    auto* main = Gtk::manage(new MButton(active ? s.playlistBrowse : s.playlistMakeActive,
                                         [&actions, playlist] { actions.selectPlaylist(playlist); },
                                         {.kind = active ? ButtonKind::primary : ButtonKind::secondary,
                                          .icon = active ? IconName::play : IconName::check,
                                          .enabled = !busy, .autofocus = first}));
    main->set_name("playlist-main-" + playlist.id);
    buttons->pack_start(*main, Gtk::PACK_SHRINK);
    if (importing) {
        // Unlike the card's other actions, this one is not tied to `busy`.
        auto* cancel = Gtk::manage(new MButton(s.cancel, [&actions, id = playlist.id] { actions.cancelPlaylistRefresh(id); },
                                               {.icon = IconName::close}));
        cancel->set_name("cancel-refresh-" + playlist.id);
        buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
    }
    std::vector<MoreAction> more;
    // With an error and no refresh running, the retry button below makes the same call under the
    // same widget name. Offering it here just for a playlist without an error keeps that name to
    // one control per card.
    if (!importing && !playlist.error) {
        more.push_back({"refresh-playlist-" + playlist.id, s.refresh, IconName::refresh,
                        [&actions, id = playlist.id] { actions.refreshPlaylist(id); }, !busy, std::nullopt});
    }
    more.push_back({"edit-playlist-" + playlist.id, s.edit, IconName::pencil,
                    [&actions, playlist] { actions.editPlaylistScreen(playlist); }, !busy, std::nullopt});
    // The callbacks that ask for confirmation capture this pointer and the model reference, not
    // `this`, so an answer that comes later does not go through the screen or the card.
    ScreenContext* context = &context_;
    more.push_back({"remove-playlist-" + playlist.id, s.remove, IconName::trash,
                    [context, &actions, playlist] {
                        const Strings& t = currentStrings();
                        // The tile is made anew at each click because it is a managed widget that
                        // is handed over to that one dialog.
                        auto* tile = Gtk::manage(new Gtk::Box());
                        tile->set_size_request(56, 56);
                        tile->set_halign(Gtk::ALIGN_CENTER);
                        setStyle(*tile, "background-color: " + theme::cssColor(palette::raised) + "; border-radius: 16px;");
                        auto* icon = Gtk::manage(new MIcon(IconName::trash, 26, palette::danger));
                        icon->set_halign(Gtk::ALIGN_CENTER);
                        icon->set_valign(Gtk::ALIGN_CENTER);
                        tile->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
                        tile->show_all();
                        confirm(context->window(),
                                {.title = t.removePlaylistName(playlist.name), .message = t.removePlaylistBody,
                                 .confirmLabel = t.remove, .cancelLabel = t.cancel, .leading = tile},
                                [&actions, id = playlist.id](bool yes) {
                                    // Until this yes nothing has been removed; the captured id is
                                    // enough to name the playlist by then.
                                    if (yes) actions.deletePlaylist(id);
                                });
                    },
                    !busy, ButtonKind::destructive});
    buttons->pack_start(*Gtk::manage(new MoreActions(std::move(more), s.moreOptions(playlist.name), false,
                                                     ButtonKind::secondary, false)),
                        Gtk::PACK_SHRINK);
    top->pack_end(*buttons, Gtk::PACK_SHRINK);
    card.pack_start(*top, Gtk::PACK_SHRINK);

    if (failed) {
        card.pack_start(*Gtk::manage(new MBanner(Tone::warning, localizeUserMessage(*playlist.error), "")), Gtk::PACK_SHRINK);
        // Retry starts at once, whereas the button beside it asks through confirmClear() first,
        // since it clears the playlist before refreshing.
        auto* retry = Gtk::manage(new MButton(s.retry, [&actions, id = playlist.id] { actions.refreshPlaylist(id); },
                                              {.kind = ButtonKind::primary, .icon = IconName::refresh, .enabled = !busy}));
        retry->set_name("refresh-playlist-" + playlist.id);
        auto* clearButton = Gtk::manage(new MButton(s.clearAndRetry, [context, &actions, playlist] {
            confirmClear(*context, playlist.name, [&actions, id = playlist.id] { actions.clearAndRefreshPlaylist(id); });
        }, {.icon = IconName::trash, .enabled = !busy}));
        clearButton->set_name("clear-playlist-" + playlist.id);
        card.pack_start(*Gtk::manage(new DecisionRow(*retry, *clearButton)), Gtk::PACK_SHRINK);
    }
    return *main;
}

// --- The form ------------------------------------------------------------------------------

PlaylistFormScreen::PlaylistFormScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context), editing_(choice.editing) {
    get_style_context()->add_class(theme::kPage);
    AppModel& model = context.model();
    // The form starts from the model's draft, not from blank fields, so whatever the model
    // prepared for adding or editing is what appears.
    form_ = model.state().playlists.playlistForm;
    // Taken before any field can change the form. Unsaved changes are measured against this text,
    // so typing a value and then restoring it by hand makes the form count as unchanged again.
    initialGuard_ = PlaylistFormRules::guardedText(form_);
    guard_ = model.registerLeaveGuard();
    const Strings& s = currentStrings();
    // Back goes through context_.leave(), which receives the actual step back as a callback; the
    // other two screens call back() directly. It works together with the leave guard registered
    // above.
    auto* bar = Gtk::manage(new NavBar({.onBack = [this] { context_.leave([this] { context_.model().back(); }); },
                                        .windowWidth = double(context.windowWidth()),
                                        .inset = true}));
    // Kept so that update() can switch the back button off while the model is busy.
    back_ = &bar->backButton();
    Gtk::Box& column = scrollingPage(*this, *bar);
    // At 900 and above the introduction and the fields stand side by side, 48 apart; at 899 they
    // are stacked, 28 apart.
    const bool wide = context.windowWidth() >= 900;
    auto* layout = Gtk::manage(new Gtk::Box(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, wide ? 48 : 28));
    layout->set_homogeneous(false);

    auto* intro = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    intro->pack_start(*Gtk::manage(new Eyebrow(s.playlists, palette::accent, false)), Gtk::PACK_SHRINK);
    intro->pack_start(screenText(editing_ ? s.editPlaylist : s.connectYourPlaylist, type::headlineSmall,
                                 {.heading = true}),
                      Gtk::PACK_SHRINK);
    // Left empty here because the wording depends on the type; showType() sets it at the end of
    // the constructor.
    hint_ = &screenText("", type::bodyLarge, {.colour = "zuno-secondary-text"});
    intro->pack_start(*hint_, Gtk::PACK_SHRINK);
    auto* note = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    note->pack_start(*Gtk::manage(new MIcon(IconName::lock, 18, palette::secondaryText)), Gtk::PACK_SHRINK);
    note->pack_start(screenText(s.credentialsNote, type::caption, {.colour = "zuno-muted-text"}), Gtk::PACK_EXPAND_WIDGET);
    intro->pack_start(*note, Gtk::PACK_SHRINK);
    layout->pack_start(*intro, Gtk::PACK_EXPAND_WIDGET);

    auto* fields = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    // The first callback gets each new text. The last one is empty for the fields whose action is
    // to move on to the next; the address and the password pass submit() there.
    name_ = Gtk::manage(new MTextField({.label = s.playlistName, .autofocus = true, .action = FieldAction::next},
                                       [this](const std::string& text) {
                                           // The pattern of every plain field: copy form_, set one
                                           // member and hand the copy to change(), so the leave
                                           // guard and the model's draft follow each edit. Writing
                                           // to form_ directly would leave both behind.
                                           PlaylistInput next = form_;
                                           next.name = text;
                                           change(std::move(next));
                                       },
                                       [](const std::string&) {}));
    name_->set_name("playlist-name");
    fields->pack_start(*name_, Gtk::PACK_SHRINK);
    // The type can be picked only for a new playlist. When editing, typeChips_ stays empty and the
    // loops over it do nothing.
    if (!editing_) {
        fields->pack_start(screenText(s.playlistType, type::label), Gtk::PACK_SHRINK);
        auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        // showType() compares a chip's index with the number of the enum value, so these entries
        // have to stay in the order of PlaylistType's values.
        const std::pair<PlaylistType, std::string> types[] = {
            {PlaylistType::xtream, s.typeXtream}, {PlaylistType::m3uUrl, s.typeM3uLink}, {PlaylistType::m3uFile, s.typeM3uFile}};
        for (const auto& [type, label] : types) {
            auto* chip = Gtk::manage(new MChip(label, form_.type == type, [this, type] {
                // The rest of the form is copied along, so an address typed under one type is
                // still there after switching to another and back.
                PlaylistInput next = form_;
                next.type = type;
                change(std::move(next));
                showType();
            }));
            chip->set_name(std::string("playlist-type-") + std::to_string(static_cast<int>(type)));
            typeChips_.push_back(chip);
            chips->pack_start(*chip, Gtk::PACK_SHRINK);
        }
        fields->pack_start(*chips, Gtk::PACK_SHRINK);
    }
    addressBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    address_ = Gtk::manage(new MTextField({.label = s.serverUrl, .purpose = Gtk::INPUT_PURPOSE_URL},
                                          [this](const std::string& text) {
                                              // form_ still holds the address from before this
                                              // edit, and addressChanged() needs it to tell a
                                              // paste from typing by how much the text grew.
                                              change(PlaylistFormRules::addressChanged(form_, text));
                                              // A paste may have filled in the account, so both
                                              // fields are set from the form. After plain typing
                                              // they get the values the form already had.
                                              username_->setText(form_.username);
                                              password_->setText(form_.password);
                                              // A paste can also change the type, and with it the
                                              // chosen chip and the visible fields.
                                              showType();
                                              // A pasted account leaves the server alone in the
                                              // field; not from inside the field's own change.
                                              if (form_.url != text) {
                                                  // A delay of 0 lets this callback return first. The
                                                  // timer reads form_.url when it fires, so it writes
                                                  // the address the form holds at that moment.
                                                  pasted_ = Timer::once(0, [this] { address_->setText(form_.url); });
                                              }
                                          },
                                          [this](const std::string&) { submit(); }));
    address_->set_name("playlist-address");
    addressBox_->pack_start(*address_, Gtk::PACK_SHRINK);
    username_ = Gtk::manage(new MTextField({.label = s.username, .action = FieldAction::next},
                                           [this](const std::string& text) {
                                               PlaylistInput next = form_;
                                               next.username = text;
                                               change(std::move(next));
                                           },
                                           [](const std::string&) {}));
    username_->set_name("playlist-username");
    addressBox_->pack_start(*username_, Gtk::PACK_SHRINK);
    password_ = Gtk::manage(new MTextField({.label = s.password, .password = true},
                                           [this](const std::string& text) {
                                               PlaylistInput next = form_;
                                               next.password = text;
                                               change(std::move(next));
                                           },
                                           [this](const std::string&) { submit(); }));
    password_->set_name("playlist-password");
    if (editing_) password_->setHelp(s.leaveBlankToKeepPassword);
    addressBox_->pack_start(*password_, Gtk::PACK_SHRINK);
    allowHttp_ = Gtk::manage(new CheckboxRow(s.allowHttp, form_.allowHttp, [this](bool on) {
        PlaylistInput next = form_;
        next.allowHttp = on;
        change(std::move(next));
    }));
    allowHttp_->set_name("allow-http");
    addressBox_->pack_start(*allowHttp_, Gtk::PACK_SHRINK);
    fields->pack_start(*addressBox_, Gtk::PACK_SHRINK);

    fileRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    chooseFile_ = Gtk::manage(new MButton(editing_ ? s.replaceFile : s.chooseFile, [this] { chooseFile(); },
                                          {.icon = IconName::plus}));
    chooseFile_->set_name("choose-file");
    fileRow_->pack_start(*chooseFile_, Gtk::PACK_SHRINK);
    fileName_ = &screenText("", type::body, {.colour = "zuno-secondary-text", .wrap = false, .lines = 1});
    fileName_->set_valign(Gtk::ALIGN_CENTER);
    fileRow_->pack_start(*fileName_, Gtk::PACK_EXPAND_WIDGET);
    fields->pack_start(*fileRow_, Gtk::PACK_SHRINK);

    notice_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    fields->pack_start(*notice_, Gtk::PACK_SHRINK);
    save_ = Gtk::manage(new MButton(editing_ ? s.saveChanges : s.connectPlaylist, [this] { submit(); },
                                    {.kind = ButtonKind::primary, .size = ButtonSize::large}));
    save_->set_name("save-playlist");
    save_->set_halign(Gtk::ALIGN_START);
    fields->pack_start(*save_, Gtk::PACK_SHRINK);
    layout->pack_start(*fields, Gtk::PACK_EXPAND_WIDGET);
    column.pack_start(*layout, Gtk::PACK_SHRINK);
    // Everything is shown first and showType() then hides what the type does not use. The other
    // way round, this call would bring the hidden fields back.
    show_all_children();

    // The texts are set once all the fields exist, because the address callback writes to
    // username_ and password_ as well.
    name_->setText(form_.name);
    address_->setText(form_.url);
    username_->setText(form_.username);
    password_->setText(form_.password);
    showType();
}

PlaylistFormScreen::~PlaylistFormScreen() {
    // A chooser still open answers no one.
    chosen_.disconnect();
    if (chooser_) chooser_->hide();
    // A read in progress holds a plain pointer to this screen, so it has to be ended before the
    // members go.
    reading_.cancelAll();
    context_.model().unregisterLeaveGuard(guard_);
}

// The one path by which the user's edits reach the model. form_ is replaced first, so an update()
// that finds the same draft in the model sees no difference and does not rewrite the field being
// typed in.
void PlaylistFormScreen::change(PlaylistInput form) {
    form_ = std::move(form);
    AppModel& model = context_.model();
    model.setLeaveGuardDirty(guard_, PlaylistFormRules::guardedText(form_) != initialGuard_);
    model.updatePlaylistDraft(form_);
}

// The fields of the form's type: the address with user name and password for Xtream, the
// address alone for a link, the file button for a file.
void PlaylistFormScreen::showType() {
    const Strings& s = currentStrings();
    const bool file = form_.type == PlaylistType::m3uFile;
    const bool xtream = form_.type == PlaylistType::xtream;
    for (std::size_t i = 0; i < typeChips_.size(); ++i) typeChips_[i]->setChosen(static_cast<int>(form_.type) == static_cast<int>(i));
    // Editing has its own hint whatever the type; a link and a file share one.
    hint_->set_text(editing_ ? s.editPlaylistHint : xtream ? s.connectHint : s.m3uHint);
    // The box also holds the HTTP checkbox, so for a file that goes too, without a line of its
    // own.
    addressBox_->set_visible(!file);
    address_->set_visible(!file);
    username_->set_visible(xtream);
    password_->set_visible(xtream);
    fileRow_->set_visible(file);
    // Set even while the row is hidden, so the name is right as soon as the type changes to a
    // file. readFile() relies on this call to show a newly read name.
    fileName_->set_text(form_.file ? form_.file->name : s.noFileChosen);
}

void PlaylistFormScreen::chooseFile() {
    const Strings& s = currentStrings();
    // If a chooser was opened before, its answer must no longer reach this screen once chooser_
    // points to the new one.
    chosen_.disconnect();
    // Held in a member because show() returns at once; a local reference would be dropped before
    // the user has chosen.
    chooser_ = Gtk::FileChooserNative::create(s.chooseFile, context_.window(), Gtk::FILE_CHOOSER_ACTION_OPEN);
    chooser_->set_select_multiple(false);
    chosen_ = chooser_->signal_response().connect([this](int response) {
        // Closing or cancelling the chooser leaves the form with the file it had.
        if (response != GTK_RESPONSE_ACCEPT) return;
        const std::string path = chooser_->get_filename();
        // GTK gives no filename for a choice that has no local path, and there is then nothing to
        // read.
        if (path.empty()) return;
        readFile(path);
    });
    chooser_->show();
}

void PlaylistFormScreen::readFile(const std::string& path) {
    // The last file's refusal goes while the next one is read.
    fileError_.reset();
    // An empty optional differs from every list, even an empty one, so the update() below draws
    // the notices again instead of taking them as already shown.
    shownNotices_.reset();
    update(context_.model());
    // The lambda captures nothing and takes the screen and the path as parameters. Parameters are
    // kept in the coroutine's frame, while captures would be gone with the temporary lambda once
    // it suspends.
    reading_.spawn([](PlaylistFormScreen* self, std::string path) -> Task<void> {
        try {
            M3uFile file = co_await self->reader_.read(path);
            // The form is copied after the wait, not before it: the user may have edited other
            // fields while the file was being read, and an earlier copy would undo those edits.
            PlaylistInput next = self->form_;
            next.file = std::move(file);
            self->fileError_.reset();
            self->change(std::move(next));
        } catch (const ProviderException& error) {
            // A refused file leaves form_ untouched, so a file chosen earlier remains in the form
            // next to the message.
            self->fileError_ = error.userMessage();
        }
        // Runs after success and refusal alike: showType() renews the file name, and the update()
        // further down adds or clears the message.
        self->showType();
        self->shownNotices_.reset();
        self->update(self->context_.model());
    }(this, path), "read the chosen M3U file");
}

void PlaylistFormScreen::submit() {
    AppModel& model = context_.model();
    // The address and password fields call this as well as the save button, so the busy test
    // stands here and does not depend on the button being disabled.
    if (model.state().navigation.busy) return;
    if (editing_) {
        model.savePlaylist(form_);
    } else {
        model.addPlaylist(form_);
    }
}

void PlaylistFormScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    // True when the draft was changed by something other than this screen's own edits. The form is
    // taken over whole, and the type is applied again because it may differ too.
    if (state.playlists.playlistForm != form_) {
        form_ = state.playlists.playlistForm;
        name_->setText(form_.name);
        address_->setText(form_.url);
        username_->setText(form_.username);
        password_->setText(form_.password);
        showType();
    }
    std::vector<UserMessage> notices;
    // The file's refusal comes before the model's notice; either may be absent, so this gives
    // zero, one or two banners.
    for (const auto& message : {fileError_, state.navigation.notice}) {
        if (message) notices.push_back(*message);
    }
    // Updates also come for unrelated changes, so the banners are rebuilt only when the list of
    // messages differs.
    if (shownNotices_ != notices) {
        shownNotices_ = notices;
        removeChildren(*notice_);
        for (const UserMessage& message : notices) {
            auto* banner = Gtk::manage(new MBanner(Tone::error, localizeUserMessage(message), ""));
            banner->set_name("playlist-form-notice");
            notice_->pack_start(*banner, Gtk::PACK_SHRINK);
        }
        notice_->show_all();
    }
    if (shownBusy_ != state.navigation.busy) {
        shownBusy_ = state.navigation.busy;
        // While busy, everything that could edit, send or leave the form is switched off, the back
        // button included. A control added to the form belongs in this block as well.
        for (MTextField* field : {name_, address_, username_, password_}) field->setEnabled(!state.navigation.busy);
        for (MChip* chip : typeChips_) chip->set_sensitive(!state.navigation.busy);
        allowHttp_->set_sensitive(!state.navigation.busy);
        chooseFile_->setEnabled(!state.navigation.busy);
        save_->setEnabled(!state.navigation.busy);
        back_->setEnabled(!state.navigation.busy);
    }
}

// --- Import progress -----------------------------------------------------------------------

PlaylistImportScreen::PlaylistImportScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context) {
    get_style_context()->add_class(theme::kPage);
    AppModel& model = context.model();
    auto* bar = Gtk::manage(new NavBar({.onBack = [&model] { model.back(); }, .windowWidth = double(context.windowWidth()), .inset = true}));
    Gtk::Box& column = scrollingPage(*this, *bar);
    // The card asks for 704 or the window less both gutters, whichever is smaller. If the gutter
    // were 24, a window of 600 would give 552 and one of 1000 would give 704. The -1 leaves the
    // height to the content.
    card_.set_size_request(std::min(704, context.windowWidth() - 2 * static_cast<int>(M::gutter(context.windowWidth()))), -1);
    card_.set_halign(Gtk::ALIGN_CENTER);
    setStyle(card_, "background-color: " + theme::cssColor(palette::panel) + "; border-radius: 24px; padding: 28px;");
    column.pack_start(card_, Gtk::PACK_SHRINK);
    show_all_children();
}

void PlaylistImportScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    const Strings& s = currentStrings();
    // Without progress in the model this is a default value with the fallback name, so the code
    // below has no missing case to handle.
    const PlaylistImportProgress progress = PlaylistImportRules::shown(state.playlists.importProgress, s.yourPlaylist);
    if (shown_ == progress && shownBusy_ == state.navigation.busy) return;
    shown_ = progress;
    shownBusy_ = state.navigation.busy;
    // Any difference rebuilds the whole card, buttons and focus included, which is why the early
    // return above matters while progress comes in.
    removeChildren(card_);
    AppModel& actions = context_.model();
    // Cancelled and paused exclude each other and both imply failed, so the branches on `failed`
    // cover all three and the other two flags adjust tone and colour.
    const bool failed = PlaylistImportRules::failed(progress);
    const bool paused = PlaylistImportRules::paused(progress);
    const bool cancelled = PlaylistImportRules::cancelled(progress);

    card_.pack_start(screenText(progress.playlistName, type::body, {.colour = "zuno-secondary-text", .wrap = false, .lines = 1}),
                     Gtk::PACK_SHRINK);
    const ImportHeading heading = PlaylistImportRules::heading(progress);
    const std::string headingText = heading == ImportHeading::cancelled ? s.syncCancelled
                                    : heading == ImportHeading::paused  ? s.syncPaused
                                    : heading == ImportHeading::failed  ? s.couldNotFinishSync
                                                                        : s.syncingPlaylist;
    Gtk::Label& title = screenText(headingText, type::headlineSmall, {.heading = true});
    title.set_name("import-heading");
    card_.pack_start(title, Gtk::PACK_SHRINK);

    if (failed) {
        // A stopped import need not carry a message; a general sentence then fills the banner.
        const std::string error = progress.error ? localizeUserMessage(*progress.error) : s.importCouldNotFinish;
        auto* banner = Gtk::manage(new MBanner(paused || cancelled ? Tone::warning : Tone::error, error, ""));
        banner->set_name("import-error");
        card_.pack_start(*banner, Gtk::PACK_SHRINK);
    } else {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        if (progress.stage == ImportStage::COMPLETE) {
            line->pack_start(rowMark(IconName::check, palette::success), Gtk::PACK_SHRINK);
        } else {
            line->pack_start(*Gtk::manage(new Spinner(20)), Gtk::PACK_SHRINK);
        }
        // While importing, the library may not be set yet; the text then names live, the first of
        // the three.
        const std::string text = progress.stage == ImportStage::VALIDATING ? s.checkingAccount
                                 : progress.stage == ImportStage::COMPLETE ? s.librariesReady
                                 : s.importingLibrary(libraryName(progress.library.value_or(Library::LIVE)));
        Gtk::Label& label = screenText(text, type::bodyLarge);
        label.set_name("import-status");
        line->pack_start(label, Gtk::PACK_SHRINK);
        // The role tells assistive technology to treat the line as a notification. The accessible
        // object is tested first because there may be none.
        if (auto accessible = line->get_accessible()) accessible->set_role(Atk::ROLE_NOTIFICATION);
        card_.pack_start(*line, Gtk::PACK_SHRINK);
    }

    for (Library library : kLibraries) {
        card_.pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        const ImportRowState rowState = PlaylistImportRules::row(progress, library);
        std::string label;
        // The colour for the last two states, which do not set their own. They share the empty
        // ring as well, so the label is what tells them apart.
        std::uint32_t colour = palette::faintText;
        // Each case sets the mark and the label. There is no default, so a compiler that checks
        // switches over enums can point out a state added later.
        switch (rowState) {
            case ImportRowState::imported:
                row->pack_start(rowMark(IconName::check, palette::success), Gtk::PACK_SHRINK);
                label = s.libraryStateImported;
                colour = palette::success;
                break;
            case ImportRowState::cancelled:
                row->pack_start(rowMark(IconName::close, palette::warning), Gtk::PACK_SHRINK);
                label = s.libraryStateCancelled;
                colour = palette::warning;
                break;
            case ImportRowState::paused:
                row->pack_start(rowMark(IconName::pause, palette::warning), Gtk::PACK_SHRINK);
                label = s.libraryStatePaused;
                colour = palette::warning;
                break;
            case ImportRowState::failed:
                row->pack_start(rowMark(IconName::close, palette::danger), Gtk::PACK_SHRINK);
                label = s.libraryStateFailed;
                colour = palette::danger;
                break;
            case ImportRowState::importing:
                row->pack_start(*Gtk::manage(new Spinner(24)), Gtk::PACK_SHRINK);
                label = s.libraryStateImporting;
                colour = palette::accentLight;
                break;
            case ImportRowState::notStarted:
                row->pack_start(rowMark(std::nullopt, palette::faintText), Gtk::PACK_SHRINK);
                label = s.libraryStateNotStarted;
                break;
            case ImportRowState::waiting:
                row->pack_start(rowMark(std::nullopt, palette::faintText), Gtk::PACK_SHRINK);
                label = s.libraryStateWaiting;
                break;
        }
        row->pack_start(screenText(libraryName(library), type::titleMedium,
                                   {.colour = PlaylistImportRules::brightName(progress, library) ? nullptr : "zuno-muted-text"}),
                        Gtk::PACK_EXPAND_WIDGET);
        // Within the loop body this label hides the AppState of the same name, so model state
        // cannot be read below this line until the loop ends.
        Gtk::Label& state = screenText(label, type::label);
        setStyle(state, "color: " + theme::cssColor(colour) + ";");
        state.set_name(std::string("import-row-") + std::string(name(library)));
        row->pack_end(state, Gtk::PACK_SHRINK);
        card_.pack_start(*row, Gtk::PACK_SHRINK);
    }

    // During validation no library has been started, so a bar and counts would have nothing to
    // report.
    if (progress.stage != ImportStage::VALIDATING) {
        const int done = PlaylistImportRules::done(progress);
        // Dividing by 3.0 keeps the fraction: 2 libraries give about 0.67, where whole numbers
        // would give 0. The bar moves by whole libraries and not by items.
        card_.pack_start(*Gtk::manage(new ProgressBarM(done / 3.0, 6, paused || cancelled ? palette::warning : palette::accent,
                                                       palette::line)),
                         Gtk::PACK_SHRINK);
        card_.pack_start(screenText(s.importCounts(done, 3, static_cast<int>(progress.items)), type::caption,
                                    {.colour = "zuno-secondary-text"}),
                         Gtk::PACK_SHRINK);
    }

    if (failed) {
        card_.pack_start(screenText(s.playlistSavedRefreshLater, type::body, {.colour = "zuno-secondary-text"}), Gtk::PACK_SHRINK);
        auto* backButton = Gtk::manage(new MButton(s.backToPlaylists, [&actions] { actions.back(); },
                                                   {.icon = IconName::chevronLeft, .size = ButtonSize::large,
                                                    .enabled = !state.navigation.busy, .autofocus = !progress.playlistId}));
        backButton->set_name("import-back");
        // Without an id there is no stored playlist to import again, so the way back is all that
        // is offered.
        if (progress.playlistId) {
            auto* retry = Gtk::manage(new MButton(s.retry, [&actions] { actions.retryImport(); },
                                                  {.kind = ButtonKind::primary, .icon = IconName::refresh,
                                                   .size = ButtonSize::large, .enabled = !state.navigation.busy, .autofocus = true}));
            retry->set_name("import-retry");
            ScreenContext* context = &context_;
            auto* clearButton = Gtk::manage(new MButton(s.clearAndRetry, [context, &actions, name = progress.playlistName] {
                // The same retry as the button beside it, with `true` asking for the clearing
                // first; it runs after a yes in the dialog.
                confirmClear(*context, name, [&actions] { actions.retryImport(true); });
            }, {.icon = IconName::trash, .size = ButtonSize::large, .enabled = !state.navigation.busy}));
            clearButton->set_name("import-clear");
            card_.pack_start(*Gtk::manage(new DecisionRow(*retry, *clearButton)), Gtk::PACK_SHRINK);
        }
        backButton->set_halign(Gtk::ALIGN_START);
        // Made before the retry row but packed after it, so it stands below.
        card_.pack_start(*backButton, Gtk::PACK_SHRINK);
    } else {
        card_.pack_start(screenText(s.syncTakesMoment, type::body, {.colour = "zuno-secondary-text"}), Gtk::PACK_SHRINK);
        // Cancelling is offered during the import itself, not while the account is checked and not
        // once everything is complete.
        if (progress.stage == ImportStage::IMPORTING && progress.playlistId) {
            auto* cancel = Gtk::manage(new MButton(s.cancel, [&actions] { actions.cancelImport(); },
                                                   {.icon = IconName::close, .size = ButtonSize::large}));
            cancel->set_name("import-cancel");
            cancel->set_halign(Gtk::ALIGN_START);
            card_.pack_start(*cancel, Gtk::PACK_SHRINK);
        }
    }
    // The rebuilt widgets start hidden, so each redraw has to end with this call.
    card_.show_all();
}

}  // namespace zuno
