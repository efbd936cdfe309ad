#pragma once

// CatalogWriter: the catalog's bulk work off the main loop. One worker thread with its own
// connection to the database file runs each job in turn: a whole library replaced in one
// transaction, a playlist's catalog deleted, a library's top-level rows read. With the file in
// WAL mode the main connection keeps reading the previous library until the commit, so readers
// never see a half-replaced library and the loop never waits for the write. Results come back
// to the main loop; the caller notifies the change bus there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "base/worker_thread.h"
#include "data/catalog/sort_options.h"
#include "data/storage/reader_pool.h"
#include "data/providers/provider_client.h"
#include "data/records/catalog.h"
#include "data/records/rows.h"

namespace zuno {

class SqliteConnection;

class CatalogWriter {
public:
    // `path`: the migrated database file. The connection is opened on the worker at first use.
    explicit CatalogWriter(std::string path);
    CatalogWriter(const CatalogWriter&) = delete;
    CatalogWriter& operator=(const CatalogWriter&) = delete;
    ~CatalogWriter();

    // Replaces the library of the playlist with `snapshot` in one transaction: descriptions and
    // detailSync of ids that stay are kept, the library's top-level items and categories are
    // replaced, live channels mark the guide mapping, series drop orphaned episodes. Returns
    // the number of items stored. Raises DatabaseError (nothing is changed then).
    Task<long long> storeLibrary(std::string playlistId, Library library, LibrarySnapshot snapshot);

    // Runs `body` on the writer's connection between BEGIN IMMEDIATE and COMMIT (rolled back
    // when it raises).
    Task<void> transaction(std::function<void(SqliteConnection&)> body);

    // The top-level items of a playlist's library ordered by sort order, then id, with their
    // list items. A large library is read by several threads at once.
    Task<std::shared_ptr<const LibraryListing>> topLevelItems(std::string playlistId, Library library);
    // The positions of `titles`' rows in the order of `sort`.
    Task<std::shared_ptr<const std::vector<std::uint32_t>>> titleOrder(std::shared_ptr<const LibraryListing> titles,
                                                                        TitleSort sort);

private:
    SqliteConnection& connection();  // worker thread only
    std::shared_ptr<LibraryListing> readListing(const std::string& playlistId, Library library);  // worker thread only

    std::string path_;
    std::unique_ptr<SqliteConnection> connection_;  // worker thread only
    ReaderPool readers_;  // asked from the worker thread only
    WorkerThread worker_;  // last: joined before the connection closes
};

}  // namespace zuno
