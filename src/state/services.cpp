/*
 * Builds the data layer's objects over one database and one support directory and connects them to
 * each other. create() prepares the directory and the database, then the constructor makes each
 * object from those before it: cipher, clock and request gate first, then the provider clients,
 * the repositories, and the sync engine on top. Downloads, scheduled refreshes and the engine
 * start only from the background lock's callback, after startBackgroundWork(). Tasks that outlast
 * a call, such as the refresh of a synced playlist, run in the syncWork_ scope.
 */
#include "state/services.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <glib.h>

#include "base/application_id.h"
#include "base/clock.h"
#include "base/io_transport.h"
#include "base/task_scope.h"
#include "data/catalog/browsing_repository.h"
#include "data/catalog/guide_repository.h"
#include "data/catalog/xmltv_client.h"
#include "data/catalog/metadata_repository.h"
#include "data/catalog/metadata_server_client.h"
#include "data/catalog/metadata_settings_store.h"
#include "data/catalog/refresh_scheduler.h"
#include "data/catalog/search_repository.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/downloads/download_repository.h"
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
#include "state/app_config.h"
#include "state/background_lock.h"

namespace zuno {

namespace {

// Both names lie inside the support directory. With another name here, an existing installation's
// data would no longer be found.
constexpr const char* kDatabaseFile = "zuno.db";
constexpr const char* kDownloadsDirectory = "downloads";

std::string joinPath(const std::string& directory, const char* name) {
    return directory + "/" + name;
}

// A directory that exists already counts as success, and missing parents are created as well.
void createDirectory(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), 0755) != 0) {
        // Copied first, because building the message may itself change errno.
        const int error = errno;
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(error));
    }
}

// `task`, with its failure dropped: it already shows where the user looks.
Task<void> quietly(Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// The metadata client's people search, or none when the metadata server is off.
SearchRepository::PeopleSearch peopleSearch(MetadataServerClient* client) {
    // An empty function tells the search that there is no people search. Otherwise the returned
    // function keeps the bare pointer, so the client must outlive it.
    if (client == nullptr) return {};
    return [client](std::string query, std::string languageCode) {
        return client->people(std::move(query), std::move(languageCode));
    };
}

}  // namespace

// Both values are macros set at build time; create() uses them when its caller passes no endpoint.
SyncEndpoint SyncEndpoint::fromBuild() { return {ZUNO_SYNC_URL, ZUNO_SYNC_KEY}; }

// Only names the directory, below the user's data directory as GLib reports it; create() is what
// makes it.
std::string applicationSupportDirectory() {
    return std::string(g_get_user_data_dir()) + "/" + applicationId;
}

// C++ initialises members in the order the class declares them, whatever the order written here,
// so the declarations must keep each object after those it takes by reference. supportDirectory is
// copied rather than moved, as the cipher, the downloads and the lock each need it.
Services::Services(std::unique_ptr<AppDatabase> database, std::string supportDirectory, std::shared_ptr<Clock> clock,
                   SyncEndpoint sync, const AppConfig& config)
    : database_(std::move(database)),
      keyValues_(&database_->keyValues()),
      // The key file is only named here; the cipher reads or creates it when first needed.
      cipher_(std::make_unique<FileKeyCredentialCipher>(supportDirectory)),
      clock_(std::move(clock)),
      throttleStore_(std::make_unique<KeyValueProviderThrottleStore>(keyValues_)),
      gate_(std::make_unique<ProviderRequestGate>(*throttleStore_, *clock_)),
      transport_(std::make_unique<IoTransport>()),
      xtreamClient_(std::make_unique<HttpXtreamClient>(*gate_, transport_->asCall())),
      m3uClient_(std::make_unique<M3uClient>(*gate_, transport_->asCall(), *clock_)),
      playlists_(std::make_unique<PlaylistRepository>(*database_, *cipher_, *xtreamClient_, *m3uClient_, *clock_)),
      xmltvClient_(std::make_unique<XmlTvClient>(*gate_, transport_->asCall())),
      guide_(std::make_unique<GuideRepository>(*database_, *cipher_, *xmltvClient_, *xtreamClient_, *m3uClient_,
                                               playlists_->writer(), *clock_)),
      users_(std::make_unique<UserRepository>(*database_, *keyValues_, *clock_)),
      browsing_(std::make_unique<BrowsingRepository>(*database_, *playlists_, *clock_)),
      playbackPreferences_(std::make_unique<PlaybackPreferencesStore>(*keyValues_, *clock_)),
      activePlaylist_(std::make_unique<ActivePlaylistStore>(*keyValues_, *clock_)),
      sortPreferences_(std::make_unique<SortPreferencesStore>(*keyValues_, *clock_)),
      profileSettings_(std::make_unique<ProfileSettingsStore>(*keyValues_, *clock_)),
      scheduler_(std::make_unique<RefreshScheduler>(*playlists_, *guide_, *clock_)),
      // Rows a previous run left DOWNLOADING go back to the queue here, whichever process runs it.
      downloads_(std::make_unique<DownloadRepository>(*database_, *cipher_, joinPath(supportDirectory, kDownloadsDirectory),
                                                      *clock_)),
      syncSessions_(std::make_unique<SealedSessionStore>(*keyValues_, *cipher_)),
      syncClient_(std::make_unique<SyncServiceClient>(*syncSessions_, ioJsonTransport(*transport_), std::move(sync.baseUrl),
                                                      std::move(sync.clientKey), *clock_)),
      syncEngine_(std::make_unique<SyncEngine>(
          *syncClient_, *cipher_, *database_, *keyValues_,
          SyncEngine::Stores{*users_, *playlists_, *browsing_, *playbackPreferences_, *activePlaylist_, *sortPreferences_,
                             *profileSettings_},
          *clock_,
          [this](std::string id) {
              // The id is used here before it is moved into the refresh below. The refresh is
              // spawned, so the engine does not wait for its downloads. syncWork_ is made after
              // the engine, which means this callback must not run while the engine is being
              // constructed.
              scheduler_->forget(id);
              // Its failures show on the playlist and its guide status.
              syncWork_->spawn(quietly(refreshPlaylist(std::move(id))), "synced playlist refresh");
          },
          [this](std::string id) { scheduler_->forget(id); })),
      syncWork_(std::make_unique<TaskScope>()),
      metadataSettings_(std::make_unique<MetadataSettingsStore>(config.metadataUrl)),
      metadataClient_(std::make_unique<MetadataServerClient>(*gate_, transport_->asCall(), metadataSettings_->baseUrl())),
      metadata_(std::make_unique<MetadataRepository>(*database_, *metadataSettings_, *metadataClient_, *clock_)),
      search_(std::make_unique<SearchRepository>(
          [this](std::string id, Library library) { return playlists_->librarySummaries(std::move(id), library); },
          [this](std::string id, Library library) { return playlists_->categories(std::move(id), library); },
          peopleSearch(metadata_->people()))),
      // Only the process holding the lock runs the downloads and the sync engine; in any other the
      // engine never loads keys, so it queues nothing that could overwrite the holder's outbox.
      backgroundLock_(std::make_unique<BackgroundLock>(supportDirectory, [this] {
          // The first two are plain calls; the engine's start is a task, so it needs a scope that
          // keeps it alive until it ends.
          downloads_->start();
          scheduler_->start();
          syncWork_->spawn(syncEngine_->start(), "sync engine start");
      })) {
    // Removing a playlist removes its offline copies too.
    playlists_->setDownloadRemoval([this](std::string playlistId) { return downloads_->removePlaylist(std::move(playlistId)); });
    // Runs in every process that builds Services, unlike the engine's start, which is left to the
    // lock's callback.
    syncEngine_->journalStores();
}

// Kept apart from construction, so a caller can use the repositories without starting downloads or
// sync.
void Services::startBackgroundWork() { backgroundLock_->start(); }

Task<void> Services::refreshPlaylist(std::string playlistId) {
    // Made apart from the co_await: GCC 12 destroys closure temporaries of an awaited call twice.
    Task<void> catalog = playlists_->sync(playlistId, true);
    // The guide's turn comes only once the catalogue is done. A failure here leaves the method at
    // once: the guide is not fetched, and the exception goes to whoever awaits the refresh.
    co_await std::move(catalog);
    Task<void> programmes = guide_->sync(playlistId, true);
    co_await std::move(programmes);
    // Reached only when both parts succeeded, so after a failure the scheduler keeps what it holds
    // for this playlist.
    scheduler_->forget(playlistId);
}

bool Services::runsBackgroundWork() const noexcept { return backgroundLock_->held(); }

// Defined here because deleting what a unique_ptr holds needs the complete type, which the
// includes above provide.
Services::~Services() = default;

// The optional endpoint and configuration are left out, so the values of the build and
// AppConfig::current() apply.
Task<std::unique_ptr<Services>> Services::create() {
    co_return co_await create(applicationSupportDirectory(), sharedProcessClock());
}

Task<std::unique_ptr<Services>> Services::create(std::string supportDirectory, std::shared_ptr<Clock> clock,
                                                std::optional<SyncEndpoint> sync, std::optional<AppConfig> config) {
    // Must come before the database is opened, since the database file lies in this directory. As
    // this is a coroutine, a failure in these steps reaches the caller when it awaits the task.
    createDirectory(supportDirectory);
    auto database = AppDatabase::open(joinPath(supportDirectory, kDatabaseFile));
    database->keyValues();  // loads every stored pair now, so a bad store fails start-up
    // Checked before construction, because the constructor dereferences the clock for nearly every
    // object it makes.
    if (!clock) throw std::invalid_argument("Services need a clock");
    co_return std::unique_ptr<Services>(
        new Services(std::move(database), std::move(supportDirectory), std::move(clock),
                     sync ? std::move(*sync) : SyncEndpoint::fromBuild(), config ? *config : AppConfig::current()));
}

}  // namespace zuno
