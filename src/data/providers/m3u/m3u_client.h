#pragma once

// M3uClient: the ProviderClient of M3U playlists. It downloads a playlist through the request
// gate (parsing it while it streams) or reads a stored file playlist, turns it into the same
// library rows the Xtream client delivers, and keeps the secret part of each playlist (the map
// from opaque stream ids to stream URLs) only in the sealed snapshot, so streams stay playable
// after a restart without a new download. Loads are shared and reused for 10 minutes. Every
// failure leaves it as a ProviderException. Runs on the main loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/event_loop.h"
#include "base/http.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "base/worker_thread.h"
#include "data/providers/m3u/m3u_catalog.h"
#include "data/providers/m3u/m3u_snapshot.h"
#include "data/providers/provider_client.h"
#include "data/records/error_text.h"

namespace zuno {

class AppDatabase;
class CredentialCipher;
class ProviderRequestGate;

// A local M3U file chosen by the user: its name and its whole text. Never shown.
struct M3uFile {
    std::string name;
    std::string text;

    bool operator==(const M3uFile&) const = default;
    std::string toString() const { return "M3uFile([redacted])"; }
};

inline std::ostream& operator<<(std::ostream& out, const M3uFile& file) {
    return out << file.toString();
}

// Where the client keeps texts sealed: "m3u:" + playlist id holds the snapshot JSON, "m3u-file:"
// + playlist id the text of a file playlist.
class M3uStore {
public:
    virtual ~M3uStore() = default;
    // The opened text, or none when nothing is stored or it cannot be read or opened.
    virtual Task<std::optional<std::string>> read(std::string key) = 0;
    // Raises when the text cannot be sealed or written.
    virtual Task<void> write(std::string key, std::string text) = 0;
};

// The store in the database's meta table: each text sealed as a login with an empty user name
// and the text as password. Writes do not notify the change bus: nothing shown depends on them.
class SealedMetaM3uStore final : public M3uStore {
public:
    // Writes one meta entry through a connection of its own, off the loop.
    using MetaWrite = std::function<Task<void>(std::string key, std::shared_ptr<const std::string> value)>;

    // Both must outlive the store. With `write`, sealed texts are written through it (a
    // snapshot is tens of MB); without, through the main connection.
    SealedMetaM3uStore(AppDatabase& database, CredentialCipher& cipher, MetaWrite write = {});

    Task<std::optional<std::string>> read(std::string key) override;
    Task<void> write(std::string key, std::string text) override;
    // The sealed form that write() stores, for a caller that stores it in a transaction of its
    // own.
    Task<std::shared_ptr<const std::string>> seal(std::string text);

private:
    AppDatabase& database_;
    CredentialCipher& cipher_;
    MetaWrite write_;
};

// Feeds a parser (or another consumer) the text of a playlist as it arrives, and stops with the
// too-large ProviderException once the text passes M3uClient::maximumCharacters (UTF-16 code
// units).
class M3uTextFeed {
public:
    // `parser` must outlive the feed.
    explicit M3uTextFeed(M3uParser& parser) : consume_([&parser](std::string_view piece) { parser.push(piece); }) {}
    explicit M3uTextFeed(std::function<void(std::string_view)> consume) : consume_(std::move(consume)) {}
    void operator()(std::string_view piece);

private:
    std::function<void(std::string_view)> consume_;
    std::size_t characters_ = 0;
};

class M3uClient final : public ProviderClient {
public:
    // The user-visible texts of loading a playlist.
    static constexpr ErrorText notM3uText = errorText::notM3u;
    static constexpr ErrorText tooLargeText = errorText::m3uTooLarge;
    static constexpr ErrorText fileMissingText = errorText::m3uFileMissing;
    static constexpr ErrorText fileNotPlaylistText = errorText::m3uFileNotPlaylist;

    static constexpr std::size_t maximumCharacters = 268435456;  // of downloaded text
    static constexpr Milliseconds reuseSpan{600000};              // a successful load is reused

    // `gate` and `clock` must outlive the client, and the client every task it returned.
    M3uClient(ProviderRequestGate& gate, HttpCall transport, Clock& clock);
    ~M3uClient() override;
    M3uClient(const M3uClient&) = delete;
    M3uClient& operator=(const M3uClient&) = delete;

    // Given by the playlist repository; without one nothing is stored or read.
    void setStore(std::shared_ptr<M3uStore> store) { store_ = std::move(store); }

    // Loads the playlist from `credentials.password` (the link, or the file name of a file
    // playlist, whose text is found by `key`, the playlist id).
    Task<void> validate(std::string baseUrl, Credentials credentials,
                        std::optional<std::string> key = std::nullopt) override;
    Task<LibrarySnapshot> library(std::string playlistId, std::string baseUrl, Credentials credentials,
                                  Library library) override;
    // A series' episodes from the snapshot; for anything else only the stored description.
    Task<DetailSnapshot> details(std::string baseUrl, Credentials credentials, ItemRow item) override;

    Task<std::string> streamUrl(std::string playlistId, Credentials credentials, std::string remoteId);
    Task<std::vector<std::string>> guideUrls(std::string playlistId, Credentials credentials);

    // Downloads the playlist at `url` through `gate` (which must outlive the task), parsed while
    // it streams, following redirects to other servers: M3U links often point at a CDN.
    static Task<M3uList> downloadList(ProviderRequestGate& gate, HttpCall transport, std::string url);

    // Parses a file's text (on the worker) and keeps it as the finished load of that playlist.
    // A text past maximumCharacters is refused as a download would be.
    Task<std::shared_ptr<const M3uCatalog>> importText(std::string playlistId, std::string text);
    // Forgets the cached snapshot and catalog of a playlist.
    void drop(const std::string& playlistId);
    // Forgets the cached load of a source, so the next use loads it again.
    void forget(const std::string& source, const std::string& playlistId);

private:
    // One load of a source: pending until `done` is set, then a catalog or an error.
    struct Load {
        MonotonicTime startedAt;
        Event done;
        std::shared_ptr<const M3uCatalog> catalog;
        std::exception_ptr error;
    };

    static std::string loadKey(const std::string& source, const std::optional<std::string>& playlistId);
    Task<std::shared_ptr<const M3uCatalog>> load(std::string source, std::optional<std::string> playlistId);
    Task<void> runLoad(std::shared_ptr<Load> load, std::string key, std::string source,
                       std::optional<std::string> playlistId);
    Task<std::shared_ptr<const M3uCatalog>> download(std::string url);
    Task<std::shared_ptr<const M3uCatalog>> readFile(std::optional<std::string> playlistId);
    // Parses a whole playlist text and builds its catalog on the worker.
    Task<std::shared_ptr<const M3uCatalog>> parseText(std::string text);
    Task<std::shared_ptr<const M3uSnapshot>> snapshot(std::string playlistId, Credentials credentials);
    // Caches the catalog and its snapshot for the playlist and saves the snapshot (a failed save
    // is ignored: the next lookup downloads again).
    Task<void> keep(std::string playlistId, std::shared_ptr<const M3uCatalog> catalog);

    ProviderRequestGate& gate_;
    HttpCall transport_;
    Clock& clock_;
    std::shared_ptr<M3uStore> store_;
    std::map<std::string, std::shared_ptr<Load>> loads_;
    std::map<std::string, std::shared_ptr<const M3uSnapshot>> snapshots_;
    std::map<std::string, std::shared_ptr<const M3uCatalog>> catalogs_;
    // Parsing, catalog building, the rows of a library and the snapshot's stored form take
    // hundreds of milliseconds on a large playlist: they run here so the loop keeps turning.
    // Its jobs own what they use; destroyed after the loads, it finishes the queued jobs first.
    WorkerThread building_;
    TaskScope running_;  // the loads under way; destroyed first, before the state they use
};

}  // namespace zuno
