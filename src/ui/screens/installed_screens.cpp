#include "ui/screens/screen_registry.h"

namespace zuno {

// One line per screen: its kind and how it is built from the context and the choice.
ScreenRegistry installedScreens() {
    ScreenRegistry screens;
    return screens;
}

}  // namespace zuno
