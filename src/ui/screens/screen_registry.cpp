/*
 * Runs the factory registered for the choice's kind; with no factory, or one that returns null,
 * build falls back to the placeholder, so its caller never gets null.
 */
#include "ui/screens/screen_registry.h"

#include <utility>

#include "ui/screens/placeholder_screen.h"

namespace zuno {

void ScreenRegistry::add(ScreenKind kind, Factory factory) { factories_[kind] = std::move(factory); }

std::unique_ptr<Screen> ScreenRegistry::build(ScreenContext& context, const ScreenChoice& choice) const {
    if (auto found = factories_.find(choice.kind); found != factories_.end()) {
        if (auto screen = found->second(context, choice)) return screen;
    }
    return std::make_unique<PlaceholderScreen>(choice);
}

}  // namespace zuno
