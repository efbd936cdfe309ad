#pragma once

// ModelHarness: the application model on real services, the way the program runs it, for tests
// that drive it as a screen would. A real database and device key in a temporary directory, the
// real provider clients talking to a loopback provider, and one virtual clock for every service
// and the model's own timers. runUntilIdle() turns the main loop until the model has nothing
// left to do: no load, action or write running.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "data/records/catalog.h"
#include "state/app_model.h"
#include "state/services.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"

namespace zuno::test {

class ModelHarness {
public:
    // A provider with three live channels (1, 2, 3), two movies (10, 11) and a series (20) with
    // two episodes (301, 302), served to the account "user" / "secret". `sync`: the sync service
    // to use (none: the build's, which tests leave without one). `metadataUrl`: the metadata
    // server to use (none: no metadata server).
    explicit ModelHarness(AppModelOptions options = {}, std::optional<SyncEndpoint> sync = std::nullopt,
                          std::string metadataUrl = {});
    ~ModelHarness();

    AppModel& model() { return *model_; }
    const AppState& state() const { return model_->state(); }
    Services& services() { return *services_; }
    FakeClock& clock() { return *clock_; }

    // Starts the model and waits until it is idle.
    void start();
    // Runs the loop until the model is idle; false when it did not settle within `limit`.
    bool runUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(20));

    PlaylistInput xtreamInput(std::string name = "My TV") const;
    // Adds a playlist through the model's form and waits for its import; returns its id.
    std::string addPlaylistThroughModel(std::string name = "My TV");
    // Creates a profile in the repository (the model hears of it through its listener).
    Profile createProfile(std::string name);
    // The usual starting point: a profile "Ana" chosen, one imported playlist that is active,
    // the home screen shown. Returns the playlist id.
    std::string startAtHome();

    // Catalog ids of the fixture's titles in playlist `playlistId`.
    static std::string liveId(const std::string& playlistId, int stream);
    static std::string movieId(const std::string& playlistId, int stream);
    static std::string seriesId(const std::string& playlistId, int series);
    static std::string episodeId(const std::string& playlistId, int episode);
    // The item with that id (from the repository); fails the test when missing.
    CatalogItem item(const std::string& id);

    FakeProvider provider;

private:
    TempDir directory_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::unique_ptr<Services> services_;
    std::unique_ptr<AppModel> model_;
};

}  // namespace zuno::test
