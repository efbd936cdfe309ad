#pragma once

// The view the runner places in its window: it holds the command-line arguments handed over by
// the runner, runs the application's start-up and shows the screen that start-up chooses. It
// owns the services for as long as the window lives. Main loop only.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include "base/task_scope.h"

namespace zuno {

class AppModel;
class ArtworkService;
class PlaybackEngine;
class Services;

class AppHost : public Gtk::EventBox {
public:
    explicit AppHost(std::vector<std::string> arguments);
    ~AppHost() override;

    // The entry-point arguments of the application code, as the runner received them.
    const std::vector<std::string>& arguments() const noexcept { return arguments_; }

    // Runs the application's start-up in `window`; stops it if this view goes away first.
    void start(Gtk::Window& window);

    // Replaces the screen on show; the host takes ownership of a managed widget.
    void showScreen(Gtk::Widget& screen);

    void keepServices(std::unique_ptr<Services> services);
    // The model on the kept services.
    void keepModel(std::unique_ptr<AppModel> model);
    AppModel* model() const noexcept { return model_.get(); }
    // Pictures for the screens, through the services' transport.
    void keepArtwork(std::unique_ptr<ArtworkService> artwork);
    ArtworkService* artwork() const noexcept { return artwork_.get(); }
    // The video engine made at start-up, for every view below that plays.
    void keepPlaybackEngine(std::unique_ptr<PlaybackEngine> engine);
    PlaybackEngine* playbackEngine() const noexcept { return engine_.get(); }

private:
    std::vector<std::string> arguments_;
    std::unique_ptr<PlaybackEngine> engine_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<ArtworkService> artwork_;
    std::unique_ptr<AppModel> model_;
    TaskScope startup_;
};

}  // namespace zuno
