#include "data/providers/catalog_writer.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "data/catalog/sort_rules.h"
#include "data/storage/app_database.h"
#include "data/storage/sqlite_connection.h"
#include "data/storage/sqlite_transaction.h"

namespace zuno {

namespace {

// The fields of an old top-level row that must outlive its deletion, keyed by item id while the
// library is replaced.
struct Kept {
    std::string description;
    std::optional<long long> detailSync;
};

}  // namespace

CatalogWriter::CatalogWriter(std::string path)
    : path_(std::move(path)), readers_(path_, ReaderPool::helpersForThisMachine()) {}

// Defined here because the header only forward-declares SqliteConnection, and the unique_ptr needs
// the complete type to delete it.
CatalogWriter::~CatalogWriter() = default;

SqliteConnection& CatalogWriter::connection() {
    // If opening throws, the pointer stays null and the next job tries again.
    if (!connection_) connection_ = AppDatabase::openWriter(path_);
    return *connection_;
}

// Coroutine-free on purpose: the job owns its arguments through one shared record, so nothing
// big crosses a suspension point as a parameter or a temporary.
Task<long long> CatalogWriter::storeLibrary(std::string playlistId, Library library, LibrarySnapshot snapshot) {
    struct Job {
        std::string playlistId;
        Library library;
        LibrarySnapshot snapshot;
    };
    auto job = std::make_shared<Job>(Job{std::move(playlistId), library, std::move(snapshot)});
    return worker_.run([this, job]() -> long long {
        SqliteConnection& db = connection();
        const std::string& id = job->playlistId;
        const std::string libraryName(name(job->library));
        inTransaction(db, [&] {
            std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> kept;
            {
                auto read = db.prepare(
                    "SELECT id, description, detailSync FROM items "
                    "WHERE playlistId = ?1 AND library = ?2 AND parentId IS NULL");
                read.bind(1, id).bind(2, libraryName);
                while (read.step()) kept.emplace(read.text(0), Kept{read.text(1), read.optionalInteger(2)});
            }
            db.prepare("DELETE FROM items WHERE playlistId = ?1 AND library = ?2 AND parentId IS NULL")
                .bind(1, id)
                .bind(2, libraryName)
                .run();
            db.prepare("DELETE FROM categories WHERE playlistId = ?1 AND library = ?2")
                .bind(1, id)
                .bind(2, libraryName)
                .run();
            for (const CategoryRow& category : job->snapshot.categories) AppDatabase::putCategory(db, category);
            for (ItemRow& item : job->snapshot.items) {
                auto found = kept.find(item.id.view());
                if (text::isBlank(item.description)) {
                    item.description = found == kept.end() ? SharedText() : SharedText(found->second.description);
                }
                item.detailSync = found == kept.end() ? std::nullopt : found->second.detailSync;
                AppDatabase::putItem(db, item);
            }
            if (job->library == Library::LIVE) {
                db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?1, 'yes')")
                    .bind(1, "guide-mapping-v3:" + id)
                    .run();
            }
            if (job->library == Library::SERIES) {
                db.prepare(
                      "DELETE FROM items WHERE playlistId = ?1 AND parentId IS NOT NULL AND parentId NOT IN "
                      "(SELECT id FROM items WHERE playlistId = ?1 AND parentId IS NULL AND library = 'SERIES' "
                      "AND kind = 'SERIES')")
                    .bind(1, id)
                    .run();
            }
        });
        const auto count = static_cast<long long>(job->snapshot.items.size());
        job->snapshot = {};  // the rows are freed here, off the loop
        return count;
    });
}

// `body` runs on the worker thread, so whatever it captures by reference must stay alive and
// untouched until the task finishes.
Task<void> CatalogWriter::transaction(std::function<void(SqliteConnection&)> body) {
    auto shared = std::make_shared<std::function<void(SqliteConnection&)>>(std::move(body));
    return worker_.run([this, shared] {
        SqliteConnection& db = connection();
        inTransaction(db, [&] { (*shared)(db); });
    });
}

Task<std::shared_ptr<const LibraryListing>> CatalogWriter::topLevelItems(std::string playlistId, Library library) {
    auto id = std::make_shared<const std::string>(std::move(playlistId));
    return worker_.run(
        [this, id, library] { return std::shared_ptr<const LibraryListing>(readListing(*id, library)); });
}

std::shared_ptr<LibraryListing> CatalogWriter::readListing(const std::string& playlistId, Library library) {
    // Spans of fewer rowids are read faster by one thread than handed round.
    constexpr long long narrowestSpan = 10000;
    SqliteConnection& own = connection();
    const long long version = own.pragmaInteger("data_version");
    const std::vector<AppDatabase::RowSpan> spans =
        AppDatabase::librarySpans(own, playlistId, library, readers_.width(), narrowestSpan);
    auto titles = std::make_shared<LibraryListing>();
    std::vector<ItemRow>& rows = titles->rows;
    std::vector<std::vector<ItemRow>> pieces(spans.size());
    readers_.runEach(own, spans.size(), [&](SqliteConnection& connection, std::size_t piece) {
        pieces[piece] = AppDatabase::libraryRows(connection, playlistId, library, spans[piece]);
    });
    // Each span is read in a transaction of its own. When another connection (another window's
    // import, say) committed meanwhile, the spans may hold two states of the library: read it
    // again in one statement.
    if (pieces.size() > 1 && own.pragmaInteger("data_version") != version) {
        pieces.assign(1, AppDatabase::libraryRows(own, playlistId, library, AppDatabase::RowSpan::everyRow()));
    }
    // Where each piece starts in the whole; the pieces are put in place, and their items made,
    // by the threads that read them, so each thread counts copies of its own piece's texts.
    std::vector<std::size_t> starts(pieces.size() + 1, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) starts[i + 1] = starts[i] + pieces[i].size();
    if (pieces.size() == 1) {
        rows = std::move(pieces.front());
    } else if (pieces.size() > 1) {
        rows.resize(starts.back());
        readers_.runEach(own, pieces.size(), [&](SqliteConnection&, std::size_t piece) {
            const auto start = rows.begin() + static_cast<std::ptrdiff_t>(starts[piece]);
            std::move(pieces[piece].begin(), pieces[piece].end(), start);
            pieces[piece] = {};
        });
    }
    AppDatabase::orderLibraryRows(rows);
    // The items share the rows' texts: building one copies no characters.
    titles->items.resize(rows.size());
    readers_.runEach(own, pieces.size(), [&](SqliteConnection&, std::size_t piece) {
        for (std::size_t i = starts[piece]; i < starts[piece + 1]; ++i) titles->items[i] = itemModel(rows[i]);
    });
    return titles;
}

Task<std::shared_ptr<const std::vector<std::uint32_t>>> CatalogWriter::titleOrder(
    std::shared_ptr<const LibraryListing> titles, TitleSort sort) {
    return worker_.run([titles, sort] {
        return std::make_shared<const std::vector<std::uint32_t>>(SortRules::titleOrder(titles->rows, sort));
    });
}

}  // namespace zuno
