#include "ui/screens/screen_registry.h"

#include "ui/screens/player_screen.h"

namespace zuno {

// One line per screen: its kind and how it is built from the context and the choice.
ScreenRegistry installedScreens() {
    ScreenRegistry screens;
    screens.add(ScreenKind::player, makePlayerScreen);
    return screens;
}

}  // namespace zuno
