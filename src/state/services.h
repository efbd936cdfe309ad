#pragma once

// The container of every repository and store, built once at start-up on the main loop and
// kept for as long as the program's window lives; no service is disposed before that. It owns
// what it holds, in the order of construction.

#include <memory>
#include <optional>
#include <string>

#include "base/task.h"
#include "state/app_config.h"

namespace zuno {

class ActivePlaylistStore;
class AppDatabase;
class BackgroundLock;
class BrowsingRepository;
class Clock;
class CredentialCipher;
class DownloadRepository;
class GuideRepository;
class HttpXtreamClient;
class IoTransport;
class M3uClient;
class MetadataRepository;
class MetadataServerClient;
class MetadataSettingsStore;
class SearchRepository;
class PlaybackPreferencesStore;
class PlaylistRepository;
class ProfileSettingsStore;
class ProviderRequestGate;
class ProviderThrottleStore;
class SealedSessionStore;
class SortPreferencesStore;
class SqliteKeyValueStore;
class SyncEngine;
class SyncServiceClient;
class TaskScope;
class RefreshScheduler;
class UserRepository;
class XmlTvClient;

// Where the sync service is: its base address (empty: this build has no sync) and its
// publishable client key. The build settings ZUNO_SYNC_URL and ZUNO_SYNC_KEY unless a caller
// (the command-line tool, tests) names another service.
struct SyncEndpoint {
    std::string baseUrl;
    std::string clientKey;

    static SyncEndpoint fromBuild();
};

class Services {
public:
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    ~Services();

    // Builds the services on the application-support directory of the current user. Raises
    // when storage cannot be opened (directory, database file, schema migration, key-value load).
    static Task<std::unique_ptr<Services>> create();
    // The same on the given application-support directory, which is created with its missing
    // parents when it does not exist. `clock` (not null) is the one clock of every service: the
    // process clock (sharedProcessClock) in a program, a test clock in tests. `sync` and
    // `config` name another sync service or configuration than the build's (the command-line
    // tool, tests).
    static Task<std::unique_ptr<Services>> create(std::string supportDirectory, std::shared_ptr<Clock> clock,
                                                  std::optional<SyncEndpoint> sync = std::nullopt,
                                                  std::optional<AppConfig> config = std::nullopt);

    AppDatabase& database() const noexcept { return *database_; }
    SqliteKeyValueStore& keyValues() const noexcept { return *keyValues_; }
    // Seals logins and other device-local secrets; reads or creates "device.key" on first use.
    CredentialCipher& cipher() const noexcept { return *cipher_; }
    // The one source of time of every service.
    Clock& clock() const noexcept { return *clock_; }
    // Every provider, guide and metadata request passes this gate and this transport.
    ProviderRequestGate& gate() const noexcept { return *gate_; }
    IoTransport& transport() const noexcept { return *transport_; }
    HttpXtreamClient& xtreamClient() const noexcept { return *xtreamClient_; }
    M3uClient& m3uClient() const noexcept { return *m3uClient_; }
    PlaylistRepository& playlists() const noexcept { return *playlists_; }
    XmlTvClient& xmltvClient() const noexcept { return *xmltvClient_; }
    GuideRepository& guide() const noexcept { return *guide_; }
    UserRepository& users() const noexcept { return *users_; }
    BrowsingRepository& browsing() const noexcept { return *browsing_; }
    // The per-profile stores; like the repositories they start with the journal that records
    // nothing until the sync engine exists.
    PlaybackPreferencesStore& playbackPreferences() const noexcept { return *playbackPreferences_; }
    ActivePlaylistStore& activePlaylist() const noexcept { return *activePlaylist_; }
    SortPreferencesStore& sortPreferences() const noexcept { return *sortPreferences_; }
    ProfileSettingsStore& profileSettings() const noexcept { return *profileSettings_; }
    // The background refresh of catalogs and guides; it runs only in the process that holds
    // the background lock (started with the other background work).
    RefreshScheduler& scheduler() const noexcept { return *scheduler_; }
    // Offline downloads under "downloads" in the support directory (made when first needed).
    DownloadRepository& downloads() const noexcept { return *downloads_; }
    SyncServiceClient& syncClient() const noexcept { return *syncClient_; }
    // The journal of every synchronised store; started with the background work.
    SyncEngine& syncEngine() const noexcept { return *syncEngine_; }
    // The metadata server as the build configured it (AppConfig), its lookups with their cache
    // and filmographies, and catalog and people search (people search is off with the server).
    const MetadataSettingsStore& metadataSettings() const noexcept { return *metadataSettings_; }
    MetadataRepository& metadata() const noexcept { return *metadata_; }
    SearchRepository& search() const noexcept { return *search_; }

    // Starts the background work (the download queue, the refresh scheduler and the sync engine) once this process holds the data
    // directory's background lock: at once when no other window's process has it, else when
    // that process ends. Called once by the application model when it starts.
    void startBackgroundWork();
    bool runsBackgroundWork() const noexcept;

    // A refresh the user or sync asks for: the playlist's catalog, then, once it has succeeded,
    // a forced guide refresh; then the refresh scheduler forgets the playlist's earlier
    // failures. Raises what the catalog or guide raised.
    Task<void> refreshPlaylist(std::string playlistId);

private:
    Services(std::unique_ptr<AppDatabase> database, std::string supportDirectory, std::shared_ptr<Clock> clock,
             SyncEndpoint sync, const AppConfig& config);

    // In start-up order; each is made only from the ones above it.
    std::unique_ptr<AppDatabase> database_;
    SqliteKeyValueStore* keyValues_;
    std::unique_ptr<CredentialCipher> cipher_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<ProviderThrottleStore> throttleStore_;
    std::unique_ptr<ProviderRequestGate> gate_;
    std::unique_ptr<IoTransport> transport_;
    std::unique_ptr<HttpXtreamClient> xtreamClient_;
    std::unique_ptr<M3uClient> m3uClient_;
    std::unique_ptr<PlaylistRepository> playlists_;
    std::unique_ptr<XmlTvClient> xmltvClient_;
    std::unique_ptr<GuideRepository> guide_;
    std::unique_ptr<UserRepository> users_;
    std::unique_ptr<BrowsingRepository> browsing_;
    std::unique_ptr<PlaybackPreferencesStore> playbackPreferences_;
    std::unique_ptr<ActivePlaylistStore> activePlaylist_;
    std::unique_ptr<SortPreferencesStore> sortPreferences_;
    std::unique_ptr<ProfileSettingsStore> profileSettings_;
    std::unique_ptr<RefreshScheduler> scheduler_;
    std::unique_ptr<DownloadRepository> downloads_;
    std::unique_ptr<SealedSessionStore> syncSessions_;
    std::unique_ptr<SyncServiceClient> syncClient_;
    std::unique_ptr<SyncEngine> syncEngine_;
    std::unique_ptr<TaskScope> syncWork_;
    std::unique_ptr<MetadataSettingsStore> metadataSettings_;
    std::unique_ptr<MetadataServerClient> metadataClient_;
    std::unique_ptr<MetadataRepository> metadata_;
    std::unique_ptr<SearchRepository> search_;
    std::unique_ptr<BackgroundLock> backgroundLock_;
};

// The per-user directory that holds the database, the device key and the downloads:
// "com.morvane.apps.zuno" in the user's data directory ($XDG_DATA_HOME).
std::string applicationSupportDirectory();

}  // namespace zuno
