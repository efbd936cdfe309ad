// The catalog writer's reading of a whole library while another connection keeps changing it.

#include "data/providers/catalog_writer.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/storage/app_database.h"
#include "data/storage/sqlite_connection.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// A library read in spans by several threads, while another connection renames one title in
// each span at once, transaction after transaction: every listing shows one state of the
// library, never spans of two.
TEST(CatalogWriterTest, ALibraryReadWhileAnotherConnectionWritesIsOneStateOfIt) {
    test::TempDir directory;
    const std::string path = (directory / "zuno.db").string();
    auto database = AppDatabase::open(path);
    const SharedText playlist("p1");
    database->transaction([&] {
        for (int i = 0; i < 40000; ++i) {
            const std::string remote = std::to_string(i);
            database->putItem(ItemRow{.id = catalogId("p1", ContentKind::MOVIE, remote),
                                      .playlistId = playlist,
                                      .categoryId = "p1:MOVIES:1",
                                      .library = Library::MOVIES,
                                      .remoteId = remote,
                                      .kind = ContentKind::MOVIE,
                                      .title = "A",
                                      .extension = "mkv",
                                      .sortOrder = i});
        }
    });
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::jthread renamer([&] {
        auto other = AppDatabase::openWriter(path);
        auto rename = other->prepare("UPDATE items SET title = ?1 WHERE rowid IN (1, 10001, 20001, 30001, 40000)");
        for (int round = 0; !stop; ++round) {
            rename.bind(1, "T" + std::to_string(round)).run();
            rename.reset();
            ++commits;
        }
    });
    // Stops the renamer however the test ends (it is joined when it goes).
    struct Stop {
        std::atomic<bool>& flag;
        ~Stop() { flag = true; }
    } stopAtEnd{stop};
    CatalogWriter writer(path);
    int reads = 0;
    while (reads < 20 || commits < 100) {
        const auto listing = runUntilComplete(writer.topLevelItems("p1", Library::MOVIES));
        ++reads;
        ASSERT_EQ(listing->rows.size(), 40000U);
        std::set<std::string> titles;
        for (const std::size_t position : {0, 10000, 20000, 30000, 39999}) titles.insert(listing->rows[position].title.str());
        ASSERT_EQ(titles.size(), 1U) << "read " << reads << " mixed two states of the library";
    }
}

}  // namespace
}  // namespace zuno
