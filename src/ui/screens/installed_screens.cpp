#include "ui/screens/screen_registry.h"

#include "ui/screens/search_screen.h"

namespace zuno {

// One line per screen: its kind and how it is built from the context and the choice.
ScreenRegistry installedScreens() {
    ScreenRegistry screens;
    screens.add(ScreenKind::search, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<SearchScreen>(c, s); });
    return screens;
}

}  // namespace zuno
