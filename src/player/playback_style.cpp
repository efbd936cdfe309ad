/*
 * Builds one style sheet from palette colours and fixed sizes, and attaches it to single widgets
 * together with a class. The text is built and parsed once, on the first addPlaybackStyle() call;
 * later calls share that provider.
 */
#include "player/playback_style.h"

#include <string>

#include <gtkmm/cssprovider.h>

#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

std::string styleSheet() {
    using theme::cssColor;
    namespace colour = palette;
    // The selectors repeat the names in playbackStyle as literals; a name changed in only one
    // place leaves its widgets without the rule. The tnum feature gives digits equal width, so a
    // running time does not shift sideways.
    return std::string(".zuno-video-subtitle { color: ") + cssColor(colour::white) +
           "; font-size: 30pt; font-weight: 400; text-shadow: 0 0 6px #000000, 0 0 2px #000000; }"
           ".zuno-player { background-color: #000000; }"
           ".zuno-player-bar { background-color: rgba(0, 0, 0, 0.45); padding: 12px; }"
           ".zuno-player-sheet { background-color: " + cssColor(colour::raised) + "; padding: 16px; }"
           ".zuno-player-dim { background-color: rgba(0, 0, 0, 0.5); }"
           ".zuno-player-card { background-color: " + cssColor(colour::panel) + "; border-radius: 16px; padding: 24px; }"
           ".zuno-player-pill { background-color: rgba(0, 0, 0, 0.62); border-radius: 8px; padding: 6px 12px; color: " +
           cssColor(colour::text) + "; }"
           ".zuno-player-live { color: " + cssColor(colour::accent) + "; }"
           ".zuno-player-offline { color: " + cssColor(colour::success) + "; }"
           ".zuno-player-time { font-feature-settings: \"tnum\"; }"
           ".zuno-preview { background-color: " + cssColor(colour::raised) + "; border-radius: 14px; }";
}

}  // namespace

void addPlaybackStyle(Gtk::Widget& widget, const char* styleClass) {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(styleSheet());
        return css;
    }();
    // A provider added to a style context affects that widget alone, not its children, so each
    // styled widget needs its own call.
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    widget.get_style_context()->add_class(styleClass);
}

}  // namespace zuno
