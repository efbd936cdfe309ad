/*
 * Serves M3U playlists from three layers of state: recent loads by source, then catalogs and
 * snapshots by playlist id. Library requests go through load(), which joins or starts a download
 * or file read, and keep() then caches the result and saves its snapshot through the store.
 * Details of a series, stream URLs and guide URLs need only the snapshot, so they look in memory,
 * then in the store, and load the playlist only as a last resort. Heavy work on whole playlists is
 * handed to the worker, while the maps are touched only by the coroutines themselves. The sealed
 * store at the top turns texts into encrypted meta entries and back.
 */
#include "data/providers/m3u/m3u_client.h"

#include <chrono>
#include <exception>
#include <utility>

#include "base/text.h"
#include "base/url.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/gated_get.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "data/storage/app_database.h"

namespace zuno {
namespace {

constexpr ErrorText streamMissingText = errorText::m3uStreamMissing;

constexpr std::chrono::seconds downloadTimeout{300};

// `notPlaylist`: what an empty list says, for a link or a file.
std::shared_ptr<const M3uCatalog> catalogOf(M3uList list, ErrorText notPlaylist) {
    // Checked before building, so an empty list never becomes a cached catalog. The caller picks
    // the text because a link and a file fail with different messages.
    if (list.entries.empty()) throw ProviderException(notPlaylist);
    return std::make_shared<const M3uCatalog>(M3uCatalog::build(std::move(list)));
}

// The two prefixes keep both texts of one playlist apart: id "7" has its snapshot under "m3u:7"
// and its file text under "m3u-file:7".
std::string snapshotKey(const std::string& playlistId) {
    return "m3u:" + playlistId;
}

std::string fileKey(const std::string& playlistId) {
    return "m3u-file:" + playlistId;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sealed store

SealedMetaM3uStore::SealedMetaM3uStore(AppDatabase& database, CredentialCipher& cipher, MetaWrite write)
    : database_(database), cipher_(cipher), write_(std::move(write)) {}

// A database error, an absent entry and a failed decryption all come back as none, so callers need
// only one fallback.
Task<std::optional<std::string>> SealedMetaM3uStore::read(std::string key) {
    std::optional<std::string> sealed;
    try {
        sealed = database_.getMeta(key);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (!sealed) co_return std::nullopt;
    try {
        Credentials opened = co_await cipher_.decrypt(std::move(*sealed));
        co_return std::move(opened.password);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// The cipher works on Credentials, so the text travels in the password field; read() takes it from
// that same field, and the two must stay in step.
Task<std::shared_ptr<const std::string>> SealedMetaM3uStore::seal(std::string text) {
    Credentials login{std::string(), std::move(text)};
    // Named results: GCC 12 destroys temporaries of a co_await expression twice.
    Task<std::string> sealing = cipher_.encrypt(std::move(login));
    std::string sealedText = co_await std::move(sealing);
    co_return std::make_shared<const std::string>(std::move(sealedText));
}

Task<void> SealedMetaM3uStore::write(std::string key, std::string text) {
    Task<std::shared_ptr<const std::string>> sealing = seal(std::move(text));
    std::shared_ptr<const std::string> sealed = co_await std::move(sealing);
    if (!write_) {
        database_.putMeta(key, *sealed, false);
        co_return;
    }
    Task<void> written = write_(std::move(key), std::move(sealed));
    co_await std::move(written);
}

// ---------------------------------------------------------------------------------------------
// Client

M3uClient::M3uClient(ProviderRequestGate& gate, HttpCall transport, Clock& clock)
    : gate_(gate), transport_(std::move(transport)), clock_(clock) {}

M3uClient::~M3uClient() = default;

// Playlists with the same link share one load, whatever their ids. A file source is keyed by
// playlist id alone, as its name does not identify the text: id "7" gives "file:7".
std::string M3uClient::loadKey(const std::string& source, const std::optional<std::string>& playlistId) {
    if (parseHttpUrl(source)) return source;
    return "file:" + playlistId.value_or(std::string());
}

Task<std::shared_ptr<const M3uCatalog>> M3uClient::load(std::string source, std::optional<std::string> playlistId) {
    // Computed before `source` is moved into runLoad().
    const std::string key = loadKey(source, playlistId);
    std::shared_ptr<Load> current;
    auto found = loads_.find(key);
    // Age counts from the start of the load, not its end: with a start at 0 ms, a call at 599999
    // ms joins it and one at 600000 ms starts a new one. A load still running is joined in the
    // same way.
    if (found != loads_.end() && clock_.monotonicNow() - found->second->startedAt < reuseSpan) {
        current = found->second;
    } else {
        current = std::make_shared<Load>();
        current->startedAt = clock_.monotonicNow();
        // Entered before the load is spawned, so that calls arriving meanwhile join it and
        // runLoad() finds its own entry to remove on failure.
        loads_[key] = current;
        running_.spawn(runLoad(current, key, std::move(source), std::move(playlistId)), "M3U playlist load");
    }
    co_await current->done.wait();
    // Everyone who joined a failed load gets the same exception.
    if (current->error) std::rethrow_exception(current->error);
    co_return current->catalog;
}

Task<void> M3uClient::runLoad(std::shared_ptr<Load> load, std::string key, std::string source,
                              std::optional<std::string> playlistId) {
    try {
        if (parseHttpUrl(source)) {
            load->catalog = co_await download(std::move(source));
        } else {
            load->catalog = co_await readFile(std::move(playlistId));
        }
    } catch (const ProviderException&) {
        load->error = std::current_exception();
    } catch (...) {
        // Anything that is not already a ProviderException is reported as "not a playlist", so
        // callers meet one exception type.
        load->error = std::make_exception_ptr(ProviderException(std::string(notM3uText)));
    }
    // A failed load leaves the cache at once, so the next attempt loads again.
    if (load->error) {
        auto found = loads_.find(key);
        // The entry may by now belong to a newer load or an imported text under the same key;
        // comparing pointers keeps this failure from removing it.
        if (found != loads_.end() && found->second == load) loads_.erase(found);
    }
    // Set last: waiters read `catalog` and `error` as soon as they wake.
    load->done.set();
}

void M3uTextFeed::operator()(std::string_view piece) {
    // Counted before the piece is passed on, so the piece that crosses the limit never reaches the
    // consumer. Exactly 268435456 units still pass. A four-byte UTF-8 character counts as 2, a
    // two-byte one as 1.
    characters_ += text::utf16Length(piece);
    if (characters_ > M3uClient::maximumCharacters) throw ProviderException(std::string(M3uClient::tooLargeText));
    consume_(piece);
}

Task<M3uList> M3uClient::downloadList(ProviderRequestGate& gate, HttpCall transport, std::string url) {
    M3uParser parser;
    M3uTextFeed feed(parser);
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = downloadTimeout;
    // Holding `feed` by reference works because parser and feed live in this coroutine's frame
    // until the request below has been awaited.
    request.onChunk = [&feed](std::string_view piece) { feed(piece); };
    UserMessage crossServerText;  // redirects are allowed
    co_await gatedGet(gate, std::move(transport), std::move(request), std::move(crossServerText), true);
    co_return parser.finish();
}

Task<std::shared_ptr<const M3uCatalog>> M3uClient::download(std::string url) {
    // Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
    Task<M3uList> downloaded = downloadList(gate_, transport_, std::move(url));
    M3uList list = co_await std::move(downloaded);
    auto owned = std::make_shared<M3uList>(std::move(list));  // the worker's until it is done
    Task<std::shared_ptr<const M3uCatalog>> built =
        building_.run([owned] { return catalogOf(std::move(*owned), notM3uText); });
    co_return co_await std::move(built);
}

Task<std::shared_ptr<const M3uCatalog>> M3uClient::parseText(std::string text) {
    auto owned = std::make_shared<std::string>(std::move(text));  // the worker's until it is done
    Task<std::shared_ptr<const M3uCatalog>> built = building_.run([owned] {
        // Measured on the worker too, since counting walks the whole text.
        if (text::utf16Length(*owned) > maximumCharacters) throw ProviderException(tooLargeText);
        std::shared_ptr<const M3uCatalog> catalog = catalogOf(parseM3u(*owned), fileNotPlaylistText);
        *owned = {};
        return catalog;
    });
    co_return co_await std::move(built);
}

Task<std::shared_ptr<const M3uCatalog>> M3uClient::readFile(std::optional<std::string> playlistId) {
    std::optional<std::string> text;
    if (store_ && playlistId) {
        try {
            text = co_await store_->read(fileKey(*playlistId));
        } catch (const std::exception&) {
            text.reset();
        }
    }
    // No store, no playlist id, and nothing readable under the key all end here with the same
    // message.
    if (!text) throw ProviderException(fileMissingText);
    Task<std::shared_ptr<const M3uCatalog>> parsed = parseText(std::move(*text));
    co_return co_await std::move(parsed);
}

Task<void> M3uClient::keep(std::string playlistId, std::shared_ptr<const M3uCatalog> catalog) {
    // Taken before `catalog` is moved into the map; the worker job below shares it.
    const std::shared_ptr<const M3uSnapshot> snapshot = catalog->snapshot();
    // Memory is filled before the first wait, so a failed save still leaves the playlist usable,
    // and an overlapping library() call already sees this catalog.
    snapshots_[playlistId] = snapshot;
    catalogs_[playlistId] = std::move(catalog);
    if (!store_) co_return;
    try {
        Task<std::string> written = building_.run([snapshot] { return snapshot->toJson(); });
        std::string json = co_await std::move(written);
        Task<void> stored = store_->write(snapshotKey(playlistId), std::move(json));
        co_await std::move(stored);
    } catch (const std::exception&) {
        // Not stored: the next lookup after a restart downloads the playlist again.
    }
}

Task<std::shared_ptr<const M3uSnapshot>> M3uClient::snapshot(std::string playlistId, Credentials credentials) {
    if (auto found = snapshots_.find(playlistId); found != snapshots_.end()) co_return found->second;
    std::optional<std::string> stored;
    if (store_) {
        try {
            stored = co_await store_->read(snapshotKey(playlistId));
        } catch (const std::exception&) {
            stored.reset();
        }
    }
    if (stored) {
        std::shared_ptr<const M3uSnapshot> read;
        try {
            read = std::make_shared<const M3uSnapshot>(M3uSnapshot::fromJson(std::move(*stored)));
        } catch (const std::exception&) {
            read.reset();  // unreadable: as if nothing were stored
        }
        if (read) {
            // Only the snapshot is restored; `catalogs_` stays without an entry, so the next
            // library() call still runs keep().
            snapshots_[playlistId] = read;
            co_return read;
        }
    }
    std::shared_ptr<const M3uCatalog> catalog = co_await load(credentials.password, playlistId);
    co_await keep(playlistId, catalog);
    co_return catalog->snapshot();
}

// The result stays in `loads_`, so a library() call soon afterwards with the same source reuses
// it. For a file, `key` must be the id used there.
Task<void> M3uClient::validate(std::string, Credentials credentials, std::optional<std::string> key) {
    co_await load(std::move(credentials.password), std::move(key));
}

Task<LibrarySnapshot> M3uClient::library(std::string playlistId, std::string, Credentials credentials,
                                         Library library) {
    std::shared_ptr<const M3uCatalog> catalog = co_await load(std::move(credentials.password), playlistId);
    auto cached = catalogs_.find(playlistId);
    // Compares identity, not content: when several libraries are fetched from one load, the first
    // call seals and stores the snapshot and the others skip that. A reload yields a new pointer
    // and replaces both caches.
    if (cached == catalogs_.end() || cached->second != catalog) co_await keep(playlistId, catalog);
    Task<LibrarySnapshot> rows = building_.run([catalog, playlistId, library] { return catalog->library(playlistId, library); });
    co_return co_await std::move(rows);
}

Task<DetailSnapshot> M3uClient::details(std::string, Credentials credentials, ItemRow item) {
    DetailSnapshot result;
    result.description = item.description;
    if (item.kind == ContentKind::SERIES) {
        // The playlist id comes from the item, as this call gets none of its own.
        const std::shared_ptr<const M3uSnapshot> found = co_await snapshot(item.playlistId.str(), std::move(credentials));
        result.episodes = M3uCatalog::episodes(item, *found);
    }
    co_return result;
}

Task<std::string> M3uClient::streamUrl(std::string playlistId, Credentials credentials, std::string remoteId) {
    const std::shared_ptr<const M3uSnapshot> found = co_await snapshot(std::move(playlistId), std::move(credentials));
    const std::optional<std::string_view> url = found->stream(remoteId);
    if (!url) throw ProviderException(streamMissingText);
    // The URL is a view, so it is copied out while `found` still holds the snapshot.
    co_return std::string(*url);
}

Task<std::vector<std::string>> M3uClient::guideUrls(std::string playlistId, Credentials credentials) {
    const std::shared_ptr<const M3uSnapshot> found = co_await snapshot(std::move(playlistId), std::move(credentials));
    co_return found->guideUrls();
}

Task<std::shared_ptr<const M3uCatalog>> M3uClient::importText(std::string playlistId, std::string text) {
    Task<std::shared_ptr<const M3uCatalog>> parsed = parseText(std::move(text));
    // A refused text throws here, before `loads_` changes, so an earlier load stays in place.
    std::shared_ptr<const M3uCatalog> catalog = co_await std::move(parsed);
    auto finished = std::make_shared<Load>();
    finished->startedAt = clock_.monotonicNow();
    finished->catalog = catalog;
    finished->done.set();
    // Must match the file form of loadKey(). With `done` already set, load() returns this catalog
    // during the reuse span without reading the store. The text itself is not stored here.
    loads_["file:" + playlistId] = std::move(finished);
    co_return catalog;
}

// Recent loads and stored texts stay: the next snapshot() reads the store again, and the next
// library() runs keep() again.
void M3uClient::drop(const std::string& playlistId) {
    snapshots_.erase(playlistId);
    catalogs_.erase(playlistId);
}

void M3uClient::forget(const std::string& source, const std::string& playlistId) {
    // A load still running is not stopped; those waiting on it hold it themselves and still get
    // its result.
    loads_.erase(loadKey(source, playlistId));
}

}  // namespace zuno
