/*
 * Keeps playlists with their encrypted credentials and serves their stored catalog to callers.
 * Operations that change one playlist queue under a lock keyed by its id and do their work in a
 * matching "Locked" method, while add works on a fresh id and takes that lock only for its import.
 * Network checks and encryption come before the database write, and the change notification
 * follows it. Library lists and title orders are cached in memory; a generation counter, raised
 * whenever the caches are emptied, keeps a read that began earlier from putting old rows back.
 */
#include "data/providers/playlist_repository.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/secure_random.h"
#include "base/text.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/m3u/m3u_file.h"
#include "data/providers/m3u/m3u_urls.h"
#include "data/providers/playlist_texts.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/xtream_urls.h"
#include "data/storage/app_database.h"
#include "data/storage/sqlite_connection.h"
#include "data/sync/sync_journal.h"

namespace zuno {

namespace {

// Holds the sealed text of a playlist made from a file. The clean-up in resetStaleMarks finds
// these keys by the same prefix, so the two must change together.
std::string fileKey(const std::string& id) { return "m3u-file:" + id; }

// The meta keys of one playlist that are single keys; deleted by exact key, so that a playlist
// whose id starts with another's id keeps its own.
std::vector<std::string> playlistMetaKeys(const std::string& id, bool withFile) {
    std::vector<std::string> keys{"guide-mapping-v3:" + id, sortFieldsKey(id), "m3u:" + id};
    // clearLocked leaves the file text in place, since there is no address to fetch it from again;
    // removeLocked deletes it too.
    if (withFile) keys.push_back(fileKey(id));
    return keys;
}

// Deletes the keys from prefix up to prefix plus a very high character, which avoids a pattern
// match. Callers end the prefix with ":" so that "tmdb-info:ab:" does not also take the keys of a
// playlist "abc".
void deleteMetaRange(SqliteConnection& db, const std::string& prefix) {
    db.prepare("DELETE FROM meta WHERE key >= ?1 AND key < ?2").bind(1, prefix).bind(2, prefix + "\xEF\xBF\xBF").run();
}

void deleteMetaKey(SqliteConnection& db, const std::string& key) {
    db.prepare("DELETE FROM meta WHERE key = ?1").bind(1, key).run();
}

// `table` comes from the code, never from data.
void deleteRowsOf(SqliteConnection& db, const char* table, const std::string& playlistId) {
    // SQL cannot bind a table name as a parameter, so it is joined into the text; the id is bound.
    db.prepare(std::string("DELETE FROM ") + table + " WHERE playlistId = ?1").bind(1, playlistId).run();
}

bool startsWithHttp(std::string_view text) { return text::startsWith(text, "http://"); }

}  // namespace

// Trims the name and returns a copy, or throws ValidationError if the rest is empty, too long or
// holds control characters. Length is counted in UTF-16 units, so a character outside the basic
// plane, such as most emoji, counts as two and 40 of them fill the limit of 80.
std::string validPlaylistName(std::string_view text) {
    const std::string_view trimmed = text::trim(text);
    const std::size_t length = text::utf16Length(trimmed);
    check(length >= 1 && length <= 80 && !hasControlCharacters(trimmed), playlistNameText);
    return std::string(trimmed);
}

PlaylistRepository::PlaylistRepository(AppDatabase& database, CredentialCipher& cipher, ProviderClient& xtream,
                                       M3uClient& m3u, Clock& clock)
    : database_(database),
      cipher_(cipher),
      xtream_(xtream),
      m3u_(m3u),
      clock_(clock),
      journal_(&NoJournal::instance()),
      m3uStore_(std::make_shared<SealedMetaM3uStore>(
          database, cipher,
          [this](std::string key, std::shared_ptr<const std::string> value) {
              // The store writes through the writer's connection. The value is shared rather than
              // copied into the closure, as a sealed playlist can be very large.
              return writer_.transaction([key = std::move(key), value](SqliteConnection& connection) {
                  AppDatabase::putMeta(connection, key, *value);
              });
          })),
      writer_(database.path()) {
    // Any announced change to items empties the caches, whichever part of the program made it.
    unsubscribe_ = database_.changes().subscribe([this](const std::set<Store>& stores) {
        if (stores.contains(Store::items)) emptySummaries();
    });
    m3u_.setStore(m3uStore_);
}

PlaylistRepository::~PlaylistRepository() {
    // The subscription's callback captures this, so it has to end before the members are
    // destroyed.
    if (unsubscribe_) unsubscribe_();
    m3u_.setStore(nullptr);  // the store writes through this repository's writer
}

ProviderClient& PlaylistRepository::clientFor(PlaylistType type) {
    if (type == PlaylistType::xtream) return xtream_;
    return m3u_;
}

// Raising the generation matters as much as clearing: a read that is under way compares it
// afterwards and then does not cache its result.
void PlaylistRepository::emptySummaries() {
    summaries_.clear();
    titleOrders_.clear();
    ++summariesGeneration_;
}

Task<std::vector<Playlist>> PlaylistRepository::playlists() {
    std::vector<PlaylistRow> rows = database_.allPlaylists();
    // A stable sort keeps the database's order among names that differ only in case.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PlaylistRow& a, const PlaylistRow& b) { return compareNoCase(a.name, b.name) < 0; });
    std::vector<Playlist> playlists;
    playlists.reserve(rows.size());
    for (const PlaylistRow& row : rows) playlists.push_back(playlistModel(row));
    co_return playlists;
}

// ---------------------------------------------------------------------------------------------
// Adding and editing

Task<std::string> PlaylistRepository::add(PlaylistInput input, ProgressCallback onProgress) {
    const std::string name = validPlaylistName(input.name);
    const std::string id = randomId();
    std::string baseUrl;
    Credentials credentials;
    std::shared_ptr<const std::string> sealedFile;
    // Sent without a playlist id, because no row exists until the checks have passed.
    auto reportValidating = [&] {
        if (onProgress) onProgress(PlaylistImportProgress{.playlistName = name, .stage = ImportStage::VALIDATING});
    };
    // Each case checks the input and fills in baseUrl and credentials. The playlist row is written
    // only after the switch, so a check that throws leaves no row behind.
    switch (input.type) {
        case PlaylistType::m3uFile: {
            check(input.file.has_value(), m3uFileMissingText);
            reportValidating();
            M3uFile file = repairedM3uFile(std::move(*input.file));
            // The import comes before the sealing because seal takes the text by move. Text that
            // cannot be imported throws here, before the row is stored.
            Task<std::shared_ptr<const M3uCatalog>> imported = m3u_.importText(id, file.text);
            co_await std::move(imported);
            Task<std::shared_ptr<const std::string>> sealing = m3uStore_->seal(std::move(file.text));
            sealedFile = co_await std::move(sealing);
            // A file playlist has no login and no address; the file's name is kept in the password
            // field, where editable finds it again.
            credentials = Credentials{"", std::move(file.name)};
            break;
        }
        case PlaylistType::m3uUrl: {
            const std::string_view link = text::trim(input.url);
            check(!link.empty(), m3uLinkText);
            std::string normalized = M3uUrls::normalize(link, input.allowHttp);
            // The row's plain baseUrl gets only the display form. The full link goes into the
            // password field, which is encrypted. This line must run before normalized is moved
            // away.
            baseUrl = M3uUrls::display(normalized);
            reportValidating();
            credentials = Credentials{"", std::move(normalized)};
            co_await m3u_.validate(baseUrl, credentials, id);
            break;
        }
        case PlaylistType::xtream: {
            // With both login fields blank, the address may be a pasted link that carries the
            // login, so it is split into the form's fields first.
            if (text::trim(input.username).empty() && input.password.empty()) {
                const PastedForm pasted = M3uUrls::applyPasted(
                    PastedForm{PlaylistType::xtream, input.url, input.username, input.password}, input.url);
                input.url = pasted.url;
                input.username = pasted.username;
                input.password = pasted.password;
            }
            baseUrl = XtreamUrls::normalize(input.url, input.allowHttp);
            // The username is trimmed, but the password is kept exactly as typed.
            credentials = Credentials{std::string(text::trim(input.username)), input.password};
            check(!credentials.username.empty() && !credentials.password.empty(), usernamePasswordText);
            reportValidating();
            co_await xtream_.validate(baseUrl, credentials);
            break;
        }
    }
    std::string sealed = co_await cipher_.encrypt(credentials);
    PlaylistRow row{.id = id, .name = name, .baseUrl = baseUrl, .credentials = std::move(sealed), .type = input.type};
    // A playlist made from a file needs its text stored along with the row; the other types have
    // only the row.
    if (sealedFile) {
        co_await storeWithFile(std::move(row), std::move(sealedFile));
    } else {
        database_.putPlaylist(row);
    }
    journal_->record(JournalKeys::playlist(id), clock_.nowMs());
    database_.changes().notify({Store::playlists});
    try {
        // Forced, and marked as validated because the switch above has just done that check.
        co_await syncCatalog(id, true, true, std::move(onProgress));
    } catch (const ProviderException&) {
        // The playlist stays; its row carries the error and the progress reported it.
    }
    co_return id;
}

// Text and row go into one transaction, so a file playlist's new row is never stored without its
// text.
Task<void> PlaylistRepository::storeWithFile(PlaylistRow row, std::shared_ptr<const std::string> sealedText) {
    // On the writer's connection: the sealed text of a large file is tens of megabytes.
    auto store = [row = std::move(row), sealedText = std::move(sealedText)](SqliteConnection& connection) {
        AppDatabase::putMeta(connection, fileKey(row.id), *sealedText);
        AppDatabase::putPlaylist(connection, row);
    };
    co_await writer_.transaction(std::move(store));
}

// Turns every decryption failure into an empty result and leaves the reaction to the caller:
// readCredentials throws, editable shows blank fields, and updateLocked treats the connection as
// changed if new details are needed.
Task<std::optional<Credentials>> PlaylistRepository::openCredentials(std::string sealed) {
    std::optional<Credentials> opened;
    try {
        opened = co_await cipher_.decrypt(std::move(sealed));
    } catch (...) {
        opened.reset();
    }
    co_return opened;
}

Task<Credentials> PlaylistRepository::readCredentials(PlaylistRow row) {
    std::optional<Credentials> opened = co_await openCredentials(row.credentials);
    if (!opened) throw ProviderException(unlockCredentialsText);
    co_return std::move(*opened);
}

// Fills the edit form from the stored row. An Xtream password is not handed out; the form leaves
// it blank, and updateLocked reads a blank password as "keep the old one".
Task<PlaylistInput> PlaylistRepository::editable(std::string id) {
    const std::optional<PlaylistRow> row = database_.playlist(id);
    if (!row) throw ProviderException(playlistRemovedText);
    const std::optional<Credentials> credentials = co_await openCredentials(row->credentials);
    PlaylistInput input{.name = row->name, .type = row->type};
    if (row->type == PlaylistType::xtream) {
        input.url = row->baseUrl;
        input.username = credentials ? credentials->username : "";
        input.allowHttp = startsWithHttp(row->baseUrl);
        co_return input;
    }
    // For M3U types this is the full link or the file name, or empty if the credentials cannot be
    // opened.
    const std::string stored = credentials ? credentials->password : "";
    if (row->type == PlaylistType::m3uUrl) input.url = stored;
    input.allowHttp = startsWithHttp(stored);
    // The empty text tells updateLocked that no new file was chosen.
    if (row->type == PlaylistType::m3uFile) input.file = M3uFile{stored, ""};
    co_return input;
}

// The entry points that only queue work under a lock are plain functions: the lambda and its
// captures then live in the lock's own frame, never as temporaries of a co_await.
Task<bool> PlaylistRepository::update(std::string id, PlaylistInput input) {
    return playlistLocks_.withLock(id, [this, id, input = std::move(input)] { return updateLocked(id, input); });
}

// Applies the edit form and tells whether the connection changed; a new name alone gives false.
// The playlist's type comes from the stored row, not from the form, and no import is started here.
Task<bool> PlaylistRepository::updateLocked(std::string id, PlaylistInput input) {
    const std::string name = validPlaylistName(input.name);
    const std::optional<PlaylistRow> row = database_.playlist(id);
    if (!row) throw ProviderException(playlistRemovedText);
    const std::optional<Credentials> old = co_await openCredentials(row->credentials);
    bool changed = false;
    std::string baseUrl = row->baseUrl;
    Credentials credentials = old.value_or(Credentials{});
    std::shared_ptr<const std::string> sealedFile;
    switch (row->type) {
        case PlaylistType::xtream: {
            baseUrl = XtreamUrls::normalize(input.url, input.allowHttp);
            credentials.username = std::string(text::trim(input.username));
            check(!credentials.username.empty(), usernameText);
            // A blank password keeps the stored one. If that cannot be opened either, the check
            // below asks for it.
            credentials.password = !input.password.empty() ? input.password : old ? old->password : "";
            check(!credentials.password.empty(), playlistPasswordText);
            // Credentials that could not be opened count as changed, so they are encrypted anew
            // even if the address is the same.
            changed = baseUrl != row->baseUrl || !old || credentials.username != old->username ||
                      credentials.password != old->password;
            // Renaming a playlist needs no request to the provider.
            if (changed) co_await xtream_.validate(baseUrl, credentials);
            break;
        }
        case PlaylistType::m3uUrl: {
            const std::string_view link = text::trim(input.url);
            check(!link.empty(), m3uLinkText);
            std::string normalized = M3uUrls::normalize(link, input.allowHttp);
            // Compared in normalized form, so a link that differs only in ways normalize evens out
            // is not a change.
            changed = !old || normalized != old->password;
            if (changed) {
                baseUrl = M3uUrls::display(normalized);
                credentials = Credentials{"", std::move(normalized)};
                // normalized has been moved into the credentials by now, so the link is read from
                // there.
                m3u_.forget(credentials.password, id);
                co_await m3u_.validate(baseUrl, credentials, id);
            }
            break;
        }
        case PlaylistType::m3uFile: {
            // The form from editable carries the file name with empty text, which means only the
            // playlist's name may have changed.
            changed = input.file && !input.file->text.empty();
            if (changed) {
                M3uFile file = repairedM3uFile(std::move(*input.file));
                Task<std::shared_ptr<const M3uCatalog>> imported = m3u_.importText(id, file.text);
                co_await std::move(imported);
                Task<std::shared_ptr<const std::string>> sealing = m3uStore_->seal(std::move(file.text));
                sealedFile = co_await std::move(sealing);
                credentials = Credentials{"", std::move(file.name)};
            }
            break;
        }
    }
    std::optional<std::string> sealed;
    if (changed) sealed = co_await cipher_.encrypt(credentials);
    // The row is read again after the awaits above, so that this write does not put back values
    // from an old copy. If the row has gone, nothing is stored.
    if (std::optional<PlaylistRow> current = database_.playlist(id)) {
        current->name = name;
        if (changed) {
            current->baseUrl = baseUrl;
            current->credentials = std::move(*sealed);
            // The old error belonged to the previous connection.
            current->error.reset();
        }
        if (sealedFile) {
            co_await storeWithFile(std::move(*current), std::move(sealedFile));
        } else {
            database_.putPlaylist(*current);
        }
    }
    journal_->record(JournalKeys::playlist(id), clock_.nowMs());
    database_.changes().notify({Store::playlists});
    co_return changed;
}

// ---------------------------------------------------------------------------------------------
// Deleting and clearing

Task<void> PlaylistRepository::remove(std::string id, bool journal) {
    return playlistLocks_.withLock(id, [this, id, journal] { return removeLocked(id, journal); });
}

Task<void> PlaylistRepository::removeLocked(std::string id, bool journal) {
    // Runs while the playlist's rows still exist. If it throws, nothing in the database has been
    // deleted yet.
    if (removeDownloads_) co_await removeDownloads_(id);
    // All deletions share one transaction, so a failure partway leaves the playlist whole rather
    // than a row without its items.
    std::function<void(SqliteConnection&)> deletion = [id](SqliteConnection& db) {
        for (const char* table : {"progress", "favorites", "programmes", "categories", "items", "guideStatus"}) {
            deleteRowsOf(db, table, id);
        }
        deleteMetaRange(db, "tmdb-info:" + id + ":");
        deleteMetaRange(db, "provider-tmdb:" + id + ":");
        for (const std::string& key : playlistMetaKeys(id, true)) deleteMetaKey(db, key);
        db.prepare("DELETE FROM playlists WHERE id = ?1").bind(1, id).run();
    };
    co_await writer_.transaction(std::move(deletion));
    emptySummaries();
    m3u_.drop(id);
    // With journal false the playlist is removed without leaving an entry in the sync journal.
    if (journal) journal_->record(JournalKeys::playlist(id), clock_.nowMs());
    database_.changes().notify({Store::playlists, Store::categories, Store::items, Store::progress,
                                Store::favorites, Store::programmes, Store::guideStatus, Store::meta,
                                Store::downloads});
}

Task<void> PlaylistRepository::clearSaved(std::string id) {
    // Has to come before queueing for the lock: a running import holds that lock, and clearing
    // would otherwise wait until it had finished.
    cancelSync(id);
    return playlistLocks_.withLock(id, [this, id] { return clearLocked(id); });
}

// Drops what an import can bring back and keeps the row, the credentials, the progress, the
// favorites and a file playlist's text. With lastSync set to NULL, the next unforced sync imports
// again.
Task<void> PlaylistRepository::clearLocked(std::string id) {
    std::function<void(SqliteConnection&)> clearing = [id](SqliteConnection& db) {
        for (const char* table : {"programmes", "categories", "items", "guideStatus"}) deleteRowsOf(db, table, id);
        for (const std::string& key : playlistMetaKeys(id, false)) deleteMetaKey(db, key);
        db.prepare("UPDATE playlists SET lastSync = NULL, error = NULL, errorKey = NULL WHERE id = ?1").bind(1, id).run();
    };
    co_await writer_.transaction(std::move(clearing));
    emptySummaries();
    m3u_.drop(id);
    database_.changes().notify({Store::playlists, Store::items, Store::categories, Store::meta, Store::programmes,
                                Store::guideStatus});
}

// ---------------------------------------------------------------------------------------------
// Reading

Task<std::shared_ptr<const std::vector<ItemRow>>> PlaylistRepository::librarySummaries(std::string id,
                                                                                       Library library) {
    Task<std::shared_ptr<const LibraryListing>> loading = libraryListing(std::move(id), library);
    std::shared_ptr<const LibraryListing> titles = co_await std::move(loading);
    // This pointer leads to the rows but shares ownership of the whole listing, so nothing is
    // copied and the listing lives as long as the rows are in use.
    co_return std::shared_ptr<const std::vector<ItemRow>>(titles, &titles->rows);
}

// Answers from the cache if it can. Otherwise callers queue on a lock for this playlist and
// library, so several requests at once lead to one database read when the first result is cached.
Task<std::shared_ptr<const LibraryListing>> PlaylistRepository::libraryListing(std::string id, Library library) {
    const std::string key = id + "|" + std::string(name(library));
    if (auto found = summaries_.find(key); found != summaries_.end()) co_return found->second;
    // Choosing a library asks for its list, its categories and its sort choices at once.
    // Made apart from the co_await: GCC 12 destroys closure temporaries of an awaited call twice.
    auto reading = listingLocks_.withLock(key, [this, id, library] { return readListing(id, library); });
    co_return co_await std::move(reading);
}

Task<std::shared_ptr<const LibraryListing>> PlaylistRepository::readListing(std::string id, Library library) {
    const std::string key = id + "|" + std::string(name(library));
    // Looked up a second time because another caller may have filled the cache while this one
    // waited for the lock.
    if (auto found = summaries_.find(key); found != summaries_.end()) co_return found->second;
    const unsigned long long generation = summariesGeneration_;
    std::shared_ptr<const LibraryListing> titles = co_await writer_.topLevelItems(id, library);
    // If the caches were emptied during the read, for example from generation 4 to 5, the rows may
    // predate the change. The caller still gets them, but they are not cached.
    if (generation == summariesGeneration_) summaries_[key] = titles;
    co_return titles;
}

Task<std::shared_ptr<const std::vector<std::uint32_t>>> PlaylistRepository::titleOrder(
    std::string id, Library library, std::shared_ptr<const LibraryListing> titles, TitleSort sort) {
    // The sort is part of the key, so different orders of one library do not wait for each other,
    // nor for the listing itself.
    const std::string key = id + "|" + std::string(name(library)) + "|" + std::string(storedId(sort));
    auto ordering = listingLocks_.withLock(key, [this, titles, sort] { return readTitleOrder(titles, sort); });
    co_return co_await std::move(ordering);
}

Task<std::shared_ptr<const std::vector<std::uint32_t>>> PlaylistRepository::readTitleOrder(
    std::shared_ptr<const LibraryListing> titles, TitleSort sort) {
    const auto key = std::make_pair(titles.get(), sort);
    // The key uses the listing's address, which a later listing may get again once the first is
    // freed. The entry is valid only if its weak pointer still leads to this very listing.
    if (auto found = titleOrders_.find(key); found != titleOrders_.end() && found->second.titles.lock() == titles) {
        co_return found->second.order;
    }
    const unsigned long long generation = summariesGeneration_;
    std::shared_ptr<const std::vector<std::uint32_t>> order = co_await writer_.titleOrder(titles, sort);
    // Guarded by the generation in the same way as the listing in readListing.
    if (generation == summariesGeneration_) titleOrders_[key] = TitleOrder{titles, order};
    co_return order;
}

// An unknown playlist gives nullopt, while a playlist without categories gives an empty list.
Task<std::optional<std::vector<Category>>> PlaylistRepository::categories(std::string id, Library library) {
    if (!database_.playlist(id)) co_return std::nullopt;
    std::shared_ptr<const std::vector<ItemRow>> items = co_await librarySummaries(id, library);
    // The keys are views into the items, so the items must outlive this map.
    std::unordered_map<std::string_view, long long> counts;
    for (const ItemRow& item : *items) ++counts[item.categoryId.view()];
    auto statement = database_.connection().prepare(
        "SELECT * FROM categories WHERE playlistId = ?1 AND library = ?2 ORDER BY sortOrder, id");
    statement.bind(1, id).bind(2, name(library));
    std::vector<Category> categories;
    while (statement.step()) {
        const CategoryRow row = AppDatabase::categoryRow(statement);
        auto count = counts.find(row.id);
        // A category without items is still listed, with a count of 0.
        categories.push_back(Category{row.id, row.playlistId, row.name, row.library,
                                      count == counts.end() ? 0 : count->second});
    }
    co_return categories;
}

Task<SortAvailability> PlaylistRepository::sortAvailability(std::string id, Library library) {
    std::shared_ptr<const std::vector<ItemRow>> items = co_await librarySummaries(id, library);
    SortAvailability availability;
    const bool live = library == Library::LIVE;
    for (const ItemRow& item : *items) {
        availability.added = availability.added || item.added.has_value();
        availability.year = availability.year || item.year.has_value();
        availability.rating = availability.rating || item.rating.has_value();
        // Stops as soon as further items could add nothing needed: for LIVE an added date is
        // enough, for the others all three fields must have been seen.
        if (availability.added && (live || (availability.year && availability.rating))) break;
    }
    // True once an import has completed with the sort fields; clearing the saved data takes it
    // away again.
    availability.refreshed = database_.getMeta(sortFieldsKey(id)).has_value();
    co_return availability;
}

Task<std::vector<CatalogItem>> PlaylistRepository::episodes(std::string parentId) {
    std::vector<CatalogItem> episodes;
    // An empty parent id answers with no episodes and without a query.
    if (parentId.empty()) co_return episodes;
    auto statement = database_.connection().prepare("SELECT * FROM items WHERE parentId = ?1 ORDER BY sortOrder, title");
    statement.bind(1, parentId);
    while (statement.step()) episodes.push_back(itemModel(AppDatabase::itemRow(statement)));
    co_return episodes;
}

Task<std::optional<CatalogItem>> PlaylistRepository::item(std::string id) {
    std::optional<ItemRow> row = database_.item(id);
    if (!row) co_return std::nullopt;
    co_return itemModel(*row);
}

Task<void> PlaylistRepository::loadDetails(CatalogItem item, bool force) {
    // Shares the lock with imports, so details are not written in the middle of one. Only the
    // item's id is passed on, and detailsLocked reads the row afresh once it holds the lock.
    return playlistLocks_.withLock(std::string(item.playlistId),
                                   [this, id = item.id.str(), force] { return detailsLocked(id, force); });
}

Task<void> PlaylistRepository::detailsLocked(std::string id, bool force) {
    const std::optional<ItemRow> row = database_.item(id);
    if (!row) co_return;
    // Details younger than staleMs are kept unless forced; an item or playlist that has vanished
    // also ends the call quietly.
    if (!force && row->detailSync && clock_.nowMs() - *row->detailSync < staleMs) co_return;
    const std::optional<PlaylistRow> playlist = database_.playlist(std::string(row->playlistId));
    if (!playlist) co_return;
    Credentials credentials = co_await readCredentials(*playlist);
    // Fetched before the transaction opens, so the database is not held during a network request.
    // If this throws, detailSync stays as it was and the next call tries again.
    DetailSnapshot details = co_await clientFor(playlist->type).details(playlist->baseUrl, credentials, *row);
    const long long now = clock_.nowMs();
    database_.transaction([&] {
        auto& db = database_.connection();
        // A list that is present replaces the stored episodes, even if it is empty; an absent one
        // leaves them alone.
        if (details.episodes) {
            db.prepare("DELETE FROM items WHERE parentId = ?1").bind(1, id).run();
            for (const ItemRow& episode : *details.episodes) database_.putItem(episode);
        }
        db.prepare("UPDATE items SET description = ?2, detailSync = ?3 WHERE id = ?1")
            .bind(1, id)
            .bind(2, details.description)
            .bind(3, now)
            .run();
        // removeLocked finds this key through the range "provider-tmdb:", playlist id, ":", and so
        // relies on item ids that start with the playlist id and a colon.
        if (details.tmdbId) database_.putMeta("provider-tmdb:" + id, std::to_string(*details.tmdbId), false);
    });
    database_.changes().notify({Store::items, Store::meta});
}

// Returns a copy of the item with a stream address. For Xtream it is built from the stored address
// and login, while M3U playlists look it up by the item's remote id.
Task<CatalogItem> PlaylistRepository::resolvePlayback(CatalogItem item) {
    const std::optional<PlaylistRow> playlist = database_.playlist(std::string(item.playlistId));
    if (!playlist) throw ProviderException(playlistRemovedText);
    Credentials credentials = co_await readCredentials(*playlist);
    if (playlist->type == PlaylistType::xtream) {
        co_return item.withStreamUrl(XtreamUrls::stream(playlist->baseUrl, credentials, item));
    }
    // A series has no stream of its own here; one of its episodes has to be picked.
    check(item.kind != ContentKind::SERIES, chooseEpisodeText);
    std::string url = co_await m3u_.streamUrl(std::string(item.playlistId), credentials, item.remoteId.str());
    co_return item.withStreamUrl(std::move(url));
}

// ---------------------------------------------------------------------------------------------
// Sync exchange

Task<std::optional<SyncDetails>> PlaylistRepository::syncDetails(std::string id) {
    const std::optional<PlaylistRow> row = database_.playlist(id);
    // A playlist made from a file is not exchanged, and neither is one whose credentials cannot be
    // opened.
    if (!row || row->type == PlaylistType::m3uFile) co_return std::nullopt;
    const std::optional<Credentials> credentials = co_await openCredentials(row->credentials);
    if (!credentials) co_return std::nullopt;
    if (row->type == PlaylistType::m3uUrl) {
        // The full link comes from the credentials, since baseUrl holds only its display form.
        co_return SyncDetails{.name = row->name, .url = credentials->password, .type = storedText(row->type)};
    }
    co_return SyncDetails{row->name, row->baseUrl, credentials->username, credentials->password, std::nullopt};
}

Task<RemoteResult> PlaylistRepository::applyRemote(std::string id, SyncDetails details) {
    return playlistLocks_.withLock(id, [this, id, details = std::move(details)] {
        return applyRemoteLocked(id, details);
    });
}

// Stores a playlist received through sync without contacting the provider, starting an import or
// writing to the journal; the result tells the caller what changed.
Task<RemoteResult> PlaylistRepository::applyRemoteLocked(std::string id, SyncDetails details) {
    std::string name;
    try {
        name = validPlaylistName(details.name);
    } catch (const ValidationError&) {
        // A name that breaks the rules is replaced rather than refused, so the playlist itself
        // still arrives.
        name = "Playlist";
    }
    const PlaylistType type = playlistTypeOf(details.type);
    // Xtream is expressed by leaving the type out, so a type that is given has to mean an M3U
    // link; anything else is refused.
    if (type == PlaylistType::m3uFile || (details.type && type == PlaylistType::xtream)) {
        throw ProviderException(std::string(notM3uText));
    }
    const bool allowHttp = startsWithHttp(details.url);
    std::string baseUrl;
    Credentials credentials;
    if (type == PlaylistType::m3uUrl) {
        std::string link = M3uUrls::normalize(details.url, allowHttp);
        baseUrl = M3uUrls::display(link);
        credentials = Credentials{"", std::move(link)};
    } else {
        baseUrl = XtreamUrls::normalize(details.url, allowHttp);
        credentials = Credentials{details.username, details.password};
    }
    std::optional<PlaylistRow> row = database_.playlist(id);
    // An existing playlist never changes its type through sync; the received values are dropped.
    if (row && row->type != type) co_return RemoteResult::unchanged;
    if (!row) {
        std::string sealed = co_await cipher_.encrypt(credentials);
        database_.putPlaylist(PlaylistRow{
            .id = id, .name = name, .baseUrl = baseUrl, .credentials = std::move(sealed), .type = type});
        database_.changes().notify({Store::playlists});
        co_return RemoteResult::created;
    }
    const std::optional<Credentials> old = co_await openCredentials(row->credentials);
    // Stored credentials that cannot be opened count as changed, so the received ones replace
    // them.
    const bool changed = baseUrl != row->baseUrl || !old || credentials != *old;
    if (!changed && name == row->name) co_return RemoteResult::unchanged;
    std::optional<std::string> sealed;
    if (changed) sealed = co_await cipher_.encrypt(credentials);
    // Read again after the awaits; if the row has gone in the meantime, it is not created anew.
    row = database_.playlist(id);
    if (!row) co_return RemoteResult::unchanged;
    row->name = name;
    if (changed) {
        row->baseUrl = baseUrl;
        row->credentials = std::move(*sealed);
        row->error.reset();
    }
    database_.putPlaylist(*row);
    database_.changes().notify({Store::playlists});
    // If both the name and the connection changed, the connection is what gets reported.
    co_return changed ? RemoteResult::connection : RemoteResult::renamed;
}

}  // namespace zuno
