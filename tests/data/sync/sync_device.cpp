/*
 * Provides a clock that moves only by hand and puts together a complete device for sync tests. A
 * delay parks a sleeper in a list; advance() moves both times, takes out the sleepers that are due
 * and wakes them in order. The device builds its stores, client and engine on one database, then
 * makes the engine their journal.
 */
#include "data/sync/sync_device.h"

#include <algorithm>
#include <utility>

namespace zuno::test {

Task<void> ManualClock::delay(Milliseconds span) {
    // A delay of zero or less returns at once, without waiting for advance().
    if (span.count() <= 0) co_return;
    // Shared between the list and the waiting coroutine, so waking it stays valid after that task
    // is gone.
    auto sleeper = std::make_shared<Sleeper>();
    sleeper->due = elapsedMs_ + span.count();
    sleepers_.push_back(sleeper);
    co_await sleeper->woken.wait();
}

void ManualClock::advance(long long ms) {
    wallMs_ += ms;
    elapsedMs_ += ms;
    std::vector<std::shared_ptr<Sleeper>> due;
    // A sleeper due exactly now is woken too.
    std::erase_if(sleepers_, [&](const std::shared_ptr<Sleeper>& sleeper) {
        if (sleeper->due > elapsedMs_) return false;
        due.push_back(sleeper);
        return true;
    });
    // Earliest first, as real time would wake them; a delay whose task has gone wakes nobody.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->due < b->due; });
    for (auto& sleeper : due) sleeper->woken.set();
}

SyncDevice::SyncDevice(const std::string& baseUrl, const std::string& apiKey, ManualClock& clock)
    : clock(clock),
      database(AppDatabase::open((directory / "zuno.db").string())),
      cipher(directory.path()),
      throttle(&database->keyValues()),
      gate(throttle, providerClock),
      xtream(gate, transport.asCall()),
      m3u(gate, transport.asCall(), providerClock),
      playlists(*database, cipher, xtream, m3u, clock),
      users(*database, database->keyValues(), clock),
      browsing(*database, playlists, clock),
      playbackPreferences(database->keyValues(), clock),
      activePlaylist(database->keyValues(), clock),
      sortPreferences(database->keyValues(), clock),
      profileSettings(database->keyValues(), clock),
      sessions(database->keyValues(), cipher),
      client(sessions,
             [this, inner = ioJsonTransport(transport)](JsonRequest request) {
                 // Looked up for each request, so a test can set or clear the hook at any time.
                 if (beforeRequest) beforeRequest(request);
                 return inner(std::move(request));
             },
             baseUrl, apiKey, clock),
      engine(client, cipher, *database, database->keyValues(),
             SyncEngine::Stores{users, playlists, browsing, playbackPreferences, activePlaylist, sortPreferences,
                                profileSettings},
             clock, [this](std::string id) { changedPlaylists.push_back(std::move(id)); },
             [this](std::string id) { removedPlaylists.push_back(std::move(id)); }) {
    // Comes last because it needs the engine and the stores fully built.
    engine.journalStores();
}

SyncDevice::~SyncDevice() = default;

}  // namespace zuno::test
