#pragma once

// ModelHarness: the application model on real services, the way the program runs it, for tests
// that drive it as a screen would. A real database and device key in a temporary directory, the
// real provider clients talking to a loopback provider, and one virtual clock for every service
// and the model's own timers. The clock moves by hand: runUntilIdle() turns the main loop until
// the model has nothing left to do (no load, action or write running, no removal or search timer
// waiting) and moves the clock to the next delay only when the model waits for one, so a wait
// for the network never fast-forwards days of virtual time.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/event_loop.h"
#include "base/task.h"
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
    // `advance`: how the virtual clock moves; whenIdle jumps to the next delay whenever the loop
    // is idle (for tests whose waits do not go through runUntil, such as the player's retries).
    explicit ModelHarness(AppModelOptions options = {}, std::optional<SyncEndpoint> sync = std::nullopt,
                          std::string metadataUrl = {}, FakeClock::Advance advance = FakeClock::Advance::byHand);
    ~ModelHarness();

    AppModel& model() { return *model_; }
    const AppState& state() const { return model_->state(); }
    Services& services() { return *services_; }
    FakeClock& clock() { return *clock_; }

    // Starts the model and waits until it is idle.
    void start();
    // Runs the loop until `done` holds, moving the clock as described above; false when it did
    // not within `limit` of real time.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs `task` to its end the same way and returns its value (or rethrows); one that has not
    // finished within a minute of real time raises.
    template <typename T>
    T complete(Task<T> task) {
        detail::TaskRunner<T> runner(std::move(task));
        runner.start({});
        if (!runUntil([&] { return runner.finished(); }, std::chrono::seconds(60))) {
            throw std::runtime_error("the task did not finish");
        }
        return runner.take();
    }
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
    std::shared_ptr<FakeClock> clock_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<AppModel> model_;
};

}  // namespace zuno::test
