#include "ui/screens/screen_registry.h"

#include "ui/screens/downloads_screen.h"
#include "ui/screens/offline_series_screen.h"
#include "ui/screens/sync_screen.h"

namespace zuno {

// One line per screen: its kind and how it is built from the context and the choice.
ScreenRegistry installedScreens() {
    ScreenRegistry screens;
    screens.add(ScreenKind::downloads, [](ScreenContext& context, const ScreenChoice& choice) {
        return std::make_unique<DownloadsScreen>(context, choice.key);
    });
    screens.add(ScreenKind::offlineSeries, [](ScreenContext& context, const ScreenChoice& choice) {
        return std::make_unique<OfflineSeriesScreen>(context, choice.key);
    });
    screens.add(ScreenKind::sync, [](ScreenContext& context, const ScreenChoice& choice) {
        return std::make_unique<SyncScreen>(context, choice.key);
    });
    return screens;
}

}  // namespace zuno
