#include "support/model_harness.h"

#include <chrono>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/providers/playlist_repository.h"
#include "data/storage/user_repository.h"
#include "support/loop_wait.h"

namespace zuno::test {

ModelHarness::ModelHarness(AppModelOptions options, std::optional<SyncEndpoint> sync, std::string metadataUrl,
                           FakeClock::Advance advance)
    : clock_(std::make_shared<FakeClock>(FakeClock::defaultStartMs, advance)) {
    provider.setAction("get_live_categories", R"j([{"category_id":"1","category_name":"News"}])j");
    provider.setAction("get_live_streams", R"j([{"stream_id":1,"name":"One","category_id":"1"},
                                                {"stream_id":2,"name":"Two","category_id":"1"},
                                                {"stream_id":3,"name":"Three","category_id":"1"}])j");
    provider.setAction("get_vod_categories", R"j([{"category_id":"8","category_name":"Films"}])j");
    provider.setAction("get_vod_streams",
                       R"j([{"stream_id":10,"name":"Film","category_id":"8","container_extension":"mp4"},
                            {"stream_id":11,"name":"Other Film","category_id":"8","container_extension":"mp4"}])j");
    provider.setAction("get_series_categories", R"j([{"category_id":"5","category_name":"Shows"}])j");
    provider.setAction("get_series", R"j([{"series_id":20,"name":"Show","category_id":"5"}])j");
    provider.setAction("get_vod_info", R"j({"info":{"plot":"A plot"}})j");
    provider.setAction("get_series_info",
                       R"j({"info":{"plot":"Series plot"},"episodes":{"1":[
                           {"id":"301","episode_num":1,"title":"Pilot","container_extension":"mp4"},
                           {"id":"302","episode_num":2,"title":"Second","container_extension":"mp4"}]}})j");
    services_ = runUntilComplete(Services::create((directory_ / "support").string(), clock_, std::move(sync),
                                                  AppConfig{.metadataUrl = std::move(metadataUrl)}));
    model_ = std::make_unique<AppModel>(*services_, std::move(options));
}

ModelHarness::~ModelHarness() {
    model_.reset();
    // Let the services' own pending work see its owners go in order.
    services_.reset();
}

void ModelHarness::start() {
    complete(model_->start());
    EXPECT_TRUE(runUntilIdle());
}

bool ModelHarness::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + limit;
    // The model's progress: its running work changes or it announces a change. (A window's
    // own sources keep the loop busy, so loop activity says nothing about the model.)
    auto lastProgress = steady_clock::now();
    std::size_t work = model_->runningWork();
    bool pending = model_->changePending();
    while (!done()) {
        const auto now = steady_clock::now();
        if (now >= deadline) return false;
        const bool dispatched = g_main_context_iteration(nullptr, FALSE);
        if (model_->runningWork() != work || (model_->changePending() && !pending)) lastProgress = now;
        work = model_->runningWork();
        pending = model_->changePending();
        // When the model only waits for its own timers, or has made no progress for a while (a
        // pause on the clock, or a slow answer), let time pass to the next delay.
        const bool onlyTimers = work == 0 && model_->timersPending();
        if ((onlyTimers || now - lastProgress > std::chrono::milliseconds(20)) && clock_->advanceToNextDelay()) {
            lastProgress = now;
            continue;
        }
        if (!dispatched) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ModelHarness::runUntilIdle(std::chrono::milliseconds limit) {
    // Quiet for a few checks in a row: a change-bus delivery or a resumed task that was already
    // due gets its turn before the model counts as idle. A change waiting for the listeners does
    // not count: the model's 30-second clock makes one whenever time passes.
    int quietChecks = 0;
    return runUntil(
        [&] {
            if (model_->runningWork() == 0 && !model_->timersPending()) {
                ++quietChecks;
            } else {
                quietChecks = 0;
            }
            return quietChecks >= 4;
        },
        limit);
}

PlaylistInput ModelHarness::xtreamInput(std::string name) const {
    return PlaylistInput{.name = std::move(name), .url = provider.baseUrl(), .username = "user",
                         .password = "secret", .allowHttp = true};
}

std::string ModelHarness::addPlaylistThroughModel(std::string name) {
    model_->addPlaylist(xtreamInput(std::move(name)));
    EXPECT_TRUE(runUntilIdle());
    const auto& report = state().playlists.importProgress;
    EXPECT_TRUE(report && report->playlistId) << "the import reported no playlist id";
    return report && report->playlistId ? *report->playlistId : std::string();
}

Profile ModelHarness::createProfile(std::string name) {
    auto profile = complete(services_->users().saveProfile(std::nullopt, std::move(name), 0));
    EXPECT_TRUE(runUntilIdle());
    return profile;
}

std::string ModelHarness::startAtHome() {
    start();
    const Profile profile = createProfile("Ana");
    model_->selectProfile(profile);
    const std::string id = addPlaylistThroughModel();
    for (const auto& playlist : state().playlists.playlists) {
        if (playlist.id == id) model_->selectPlaylist(playlist);
    }
    EXPECT_TRUE(runUntilIdle());
    model_->goHome();
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(state().playlists.activePlaylistId, id);
    return id;
}

std::string ModelHarness::liveId(const std::string& playlistId, int stream) {
    return catalogId(playlistId, ContentKind::LIVE, std::to_string(stream));
}
std::string ModelHarness::movieId(const std::string& playlistId, int stream) {
    return catalogId(playlistId, ContentKind::MOVIE, std::to_string(stream));
}
std::string ModelHarness::seriesId(const std::string& playlistId, int series) {
    return catalogId(playlistId, ContentKind::SERIES, std::to_string(series));
}
std::string ModelHarness::episodeId(const std::string& playlistId, int episode) {
    return catalogId(playlistId, ContentKind::EPISODE, std::to_string(episode));
}

CatalogItem ModelHarness::item(const std::string& id) {
    auto found = complete(services_->playlists().item(id));
    if (!found) ADD_FAILURE() << "no catalog item " << id;
    return found.value_or(CatalogItem{});
}

}  // namespace zuno::test
