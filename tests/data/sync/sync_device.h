#pragma once

// One device of a sync test: its own data directory with a real database, device key, stores
// and repositories, a sync service client over the real HTTP transport, and the sync engine
// wired as the journal of every store, as the program wires it. The engine runs on a clock that
// only moves when the test says so, so no periodic or push timer fires behind the test's back;
// provider requests (adding a playlist) run on a virtual clock of their own that skips the
// request gate's pauses.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/catalog/browsing_repository.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/playback_preferences_store.h"
#include "data/storage/profile_settings_store.h"
#include "data/storage/user_repository.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_service_client.h"
#include "data/sync/sync_session.h"
#include "data/sync/sync_transport.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace zuno::test {

class SyncDevice {
public:
    // Sees the service at `baseUrl`; `clock` drives the engine and the stores' times.
    SyncDevice(const std::string& baseUrl, const std::string& apiKey, FakeClock& clock);
    ~SyncDevice();

    // Runs before every request the client sends (the request is on its way once it returns).
    std::function<void(const JsonRequest&)> beforeRequest;

    // Runs the loop until the task finishes.
    template <typename T>
    T run(Task<T> task) {
        return runUntilComplete(std::move(task));
    }

    TempDir directory;
    FakeClock& clock;
    FakeClock providerClock;
    std::unique_ptr<AppDatabase> database;
    FileKeyCredentialCipher cipher;
    KeyValueProviderThrottleStore throttle;
    ProviderRequestGate gate;
    IoTransport transport;
    HttpXtreamClient xtream;
    M3uClient m3u;
    PlaylistRepository playlists;
    UserRepository users;
    BrowsingRepository browsing;
    PlaybackPreferencesStore playbackPreferences;
    ActivePlaylistStore activePlaylist;
    SortPreferencesStore sortPreferences;
    ProfileSettingsStore profileSettings;
    SealedSessionStore sessions;
    SyncServiceClient client;
    SyncEngine engine;
    std::vector<std::string> changedPlaylists;
    std::vector<std::string> removedPlaylists;
};

}  // namespace zuno::test
