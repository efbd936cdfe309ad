/*
 * Builds a device from the bottom up: the database and cipher first, then the provider clients,
 * the repositories and stores over them, the service client and last the engine. Members
 * initialise in the order the class declares them, so a new one must be declared after everything
 * it is built from.
 */
#include "data/sync/sync_device.h"

#include <algorithm>
#include <utility>

namespace zuno::test {

SyncDevice::SyncDevice(const std::string& baseUrl, const std::string& apiKey, FakeClock& clock)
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
                 // Looked up on each call, so a test may set or clear it at any time; it sees the
                 // request before the move below.
                 if (beforeRequest) beforeRequest(request);
                 return inner(std::move(request));
             },
             baseUrl, apiKey, clock),
      engine(client, cipher, *database, database->keyValues(),
             SyncEngine::Stores{users, playlists, browsing, playbackPreferences, activePlaylist, sortPreferences,
                                profileSettings},
             clock, [this](std::string id) { changedPlaylists.push_back(std::move(id)); },
             [this](std::string id) { removedPlaylists.push_back(std::move(id)); }) {
    // Every member exists by now, even the two lists the callbacks fill, which are declared after
    // the engine.
    engine.journalStores();
}

SyncDevice::~SyncDevice() = default;

}  // namespace zuno::test
