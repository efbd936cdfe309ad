#pragma once

// ScreenRegistry: which screen the shell builds for each kind of screen choice. Every screen
// plugs itself in with one line in installedScreens(); a kind nobody registered shows the plain
// placeholder, so the shell runs before every screen has landed. Main loop only.

#include <functional>
#include <map>
#include <memory>

#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"

namespace zuno {

class ScreenContext;

class ScreenRegistry {
public:
    using Factory = std::function<std::unique_ptr<Screen>(ScreenContext& context, const ScreenChoice& choice)>;

    // Replaces what was registered for `kind`.
    void add(ScreenKind kind, Factory factory);
    bool has(ScreenKind kind) const { return factories_.contains(kind); }

    // The registered screen for the choice, or the placeholder; keyed by the choice's identity.
    std::unique_ptr<Screen> build(ScreenContext& context, const ScreenChoice& choice) const;

private:
    std::map<ScreenKind, Factory> factories_;
};

// Every screen of the program, as the application shows them.
ScreenRegistry installedScreens();

}  // namespace zuno
