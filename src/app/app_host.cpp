#include "app/app_host.h"

#include <utility>

#include "app/app_main.h"
#include "player/playback_engine.h"
#include "state/app_model.h"
#include "state/services.h"
#include "ui/artwork/artwork_service.h"

namespace zuno {

AppHost::AppHost(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
    set_can_focus(true);
}

// Stop the start-up before the services it may still be building go away.
AppHost::~AppHost() {
    startup_.cancelAll();
    // The screens listen to the model: they go first, then the model, then the services.
    // (Unless the toolkit has already taken the view apart with its window.)
    if (gobj() != nullptr && get_child() != nullptr) remove();
    model_.reset();
    artwork_.reset();
}

void AppHost::start(Gtk::Window& window) { startup_.spawn(appMain(&window, this), "start-up"); }

void AppHost::showScreen(Gtk::Widget& screen) {
    // (Unless the toolkit has already taken the view apart with its window.)
    if (gobj() != nullptr && get_child() != nullptr) remove();
    add(screen);
    screen.show();
}

void AppHost::keepServices(std::unique_ptr<Services> services) { services_ = std::move(services); }

void AppHost::keepArtwork(std::unique_ptr<ArtworkService> artwork) { artwork_ = std::move(artwork); }

void AppHost::keepModel(std::unique_ptr<AppModel> model) { model_ = std::move(model); }

void AppHost::keepPlaybackEngine(std::unique_ptr<PlaybackEngine> engine) { engine_ = std::move(engine); }

}  // namespace zuno
