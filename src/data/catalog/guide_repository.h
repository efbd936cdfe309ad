#pragma once

// GuideRepository: the programme guide of every playlist. It decides when a playlist's guide is
// due (once a day after a success, once an hour after a failure, or when forced), downloads it
// through the XMLTV client, replaces the playlist's stored programmes in one transaction and
// keeps the per-playlist guide status the screens show. The only writer of the programmes and
// guideStatus tables. Runs on the main loop; its writes run on the catalog's writer thread, so
// the loop never waits for them. All imports of all playlists run one at a time.
//
// Failures never reach the caller: they end in the stored status error "Guide unavailable.
// Cached programmes and live playback remain available." and the old programmes stay.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/task.h"
#include "data/providers/credentials.h"
#include "data/records/catalog.h"
#include "data/records/rows.h"

namespace zuno {

class AppDatabase;
class CatalogWriter;
class CredentialCipher;
class M3uClient;
class ProviderClient;
class XmlTvClient;

class GuideRepository {
public:
    static constexpr long long refreshAfterSuccessMs = 86400000;
    static constexpr long long retryAfterFailureMs = 3600000;

    // Everything given must outlive the repository and every task it returned. `writer` is the
    // playlist repository's, shared so that catalog and guide writes queue on one thread.
    GuideRepository(AppDatabase& database, CredentialCipher& cipher, XmlTvClient& xmltv, ProviderClient& xtream,
                    M3uClient& m3u, CatalogWriter& writer, Clock& clock);
    GuideRepository(const GuideRepository&) = delete;
    GuideRepository& operator=(const GuideRepository&) = delete;

    // Imports the playlist's guide when it is due, or always with `force`. Does nothing for a
    // missing playlist or one without live channels (no status is recorded for those).
    Task<void> sync(std::string playlistId, bool force);
    // The first call of the process clears statuses left "syncing" by an interrupted run; every
    // call then syncs each playlist in turn, not forced.
    Task<void> refreshStale();

    // Channel id → that channel's programmes ending after now − 24 h and starting before
    // now + 48 h, by start. Synchronous, on the main connection.
    std::map<std::string, std::vector<Programme>> programmes(const std::string& playlistId);
    std::optional<GuideStatus> status(const std::string& playlistId);

private:
    Task<void> syncLocked(std::string playlistId, bool force);
    Task<void> repairLocked();
    Task<std::vector<Programme>> m3uGuide(std::string playlistId, Credentials credentials, long long nowMs);
    Task<void> mapGuideChannels(std::string playlistId, std::string baseUrl, Credentials credentials);
    Task<void> storeStatus(GuideStatus status);
    bool hasLiveChannels(const std::string& playlistId);

    AppDatabase& database_;
    CredentialCipher& cipher_;
    XmlTvClient& xmltv_;
    ProviderClient& xtream_;
    M3uClient& m3u_;
    CatalogWriter& writer_;
    Clock& clock_;
    Mutex lock_;
    bool repaired_ = false;
};

}  // namespace zuno
