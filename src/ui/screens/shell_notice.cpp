/*
 * Draws the model's notice as an error banner and hides itself when there is none for the shell to
 * show. update() compares the notice and the language with those last drawn and rebuilds the
 * banner only on a difference, as its text is localized when drawn. Dismiss only tells the model;
 * the banner goes at the next update() that finds no notice.
 */
#include "ui/screens/shell_notice.h"

#include "state/app_model.h"
#include "ui/controls/m_banner.h"
#include "ui/controls/m_button.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"

namespace zuno {

ShellNotice::ShellNotice(AppModel& model) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), model_(model) {
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_END);
    set_margin_bottom(24);
    set_margin_start(24);
    set_margin_end(24);
    set_size_request(-1, -1);
    // Keeps a show_all() on a parent from revealing the empty box.
    set_no_show_all(true);
}

bool ShellNotice::shownByShell(const NavigationSlice& navigation) {
    switch (navigation.route) {
        case AppRoute::edit:
        case AppRoute::addPlaylist:
        case AppRoute::editPlaylist:
        case AppRoute::playlists: return false;
        default: return navigation.notice.has_value();
    }
}

void ShellNotice::update(const AppModel& model) {
    const NavigationSlice& navigation = model.state().navigation;
    const std::optional<UserMessage> shown = shownByShell(navigation) ? navigation.notice : std::nullopt;
    if (shown == shown_ && language_ == model.state().settings.language) return;
    shown_ = shown;
    language_ = model.state().settings.language;
    for (Gtk::Widget* child : get_children()) remove(*child);
    if (!shown) {
        hide();
        return;
    }
    auto* banner = Gtk::manage(new MBanner(Tone::error, localizeUserMessage(*shown), ""));
    AppModel& actions = model_;
    auto* dismiss = Gtk::manage(new MButton(currentStrings().dismiss, [&actions] { actions.dismissError(); },
                                            {.kind = ButtonKind::ghost, .icon = IconName::close}));
    dismiss->set_name("notice-dismiss");
    banner->setAction(*dismiss);
    banner->set_name("shell-notice");
    // At most 640 pixels: the text wraps within it.
    banner->set_size_request(std::min(640, std::max(320, get_parent() ? get_parent()->get_allocated_width() - 48 : 640)), -1);
    pack_start(*banner, Gtk::PACK_SHRINK);
    banner->show_all();
    show();
}

}  // namespace zuno
