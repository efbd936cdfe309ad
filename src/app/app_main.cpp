#include "app/app_main.h"

#include <clocale>
#include <memory>

#include "app/app_host.h"
#include "app/window_options.h"
#include "player/library_playback_engine.h"
#include "player/player_library.h"
#include "state/app_model.h"
#include "state/services.h"
#include "ui/artwork/artwork_service.h"
#include "ui/gamepad/gamepads.h"
#include "ui/input/input_mode.h"
#include "ui/language_switch.h"
#include "ui/screens/screen_frame.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/storage_failure_screen.h"
#include "ui/strings/languages.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

WindowOptions startupWindowOptions() {
    WindowOptions options;
    options.width = 1440;
    options.height = 900;
    options.centred = true;
    options.minimumWidth = 800;
    options.minimumHeight = 560;
    options.background = palette::ink;
    options.title = "ZUNO";
    return options;
}

}  // namespace

Task<void> appMain(Gtk::Window* window, AppHost* host) {
    // The device's language until a profile chooses one; before anything is drawn.
    applyLanguage(deviceLanguage());
    theme::installTheme(window->get_screen());
    // Keys, pointer presses and game pads drive the input modes from the first frame on; the
    // pads are read only while this window has the focus.
    watchInputMode();
    Gamepads& gamepads = watchGamepads();
    window->property_is_active().signal_changed().connect(
        [window, &gamepads] { gamepads.setWindowFocused(window->is_active()); });
    // Numbers are read and written in the C form from here on, as the video engine needs them,
    // whether the engine is in yet or not.
    std::setlocale(LC_NUMERIC, "C");

    applyWindowOptions(*window, startupWindowOptions());
    window->show();
    window->present();
    // The video engine is initialised right after the first frame: its library (with libmpv and
    // its few hundred) loads on a thread of its own while the services are built, instead of
    // before anything is drawn. A screen that plays before it is in waits for it.
    auto engine = std::make_unique<LibraryPlaybackEngine>(playerLibraryName);
    engine->loadAfterFirstFrame(*window);
    host->keepPlaybackEngine(std::move(engine));

    std::unique_ptr<Services> services;
    try {
        services = co_await Services::create();
    } catch (...) {
        // Whatever stops storage from opening, the user can only restart: nothing else starts.
        host->showScreen(*Gtk::manage(new StorageFailureScreen()));
        co_return;
    }
    Services& kept = *services;
    // Artwork comes through the application's one transport, like every other download.
    host->keepArtwork(std::make_unique<ArtworkService>(&kept.transport(), ArtworkService::defaultDiskDir()));
    host->keepServices(std::move(services));
    host->keepModel(std::make_unique<AppModel>(
        kept, AppModelOptions{.deviceLanguage = deviceLanguage(),
                              .applyLanguage = [](std::string_view code) { return applyLanguage(code); }}));
    AppModel& model = *host->model();
    host->showScreen(*Gtk::manage(new ScreenFrame(
        ScreenContext::Parts{.model = model, .window = *window, .playbackEngine = host->playbackEngine(),
                             .clock = kept.clock(),
                             .artwork = host->artwork()},
        installedScreens())));
    // The root view is on screen while the model reads profiles and playlists, so the first
    // frames show the start-up screen.
    co_await model.start();
}

}  // namespace zuno
