/*
 * Runs work on a ReaderPool over a real database file and checks how the pieces are spread,
 * isolated and joined. The calling thread passes in its own connection and takes piece 0, while
 * the helpers use connections that refuse writes. Counters shared by the pieces are atomic or
 * locked, since the pieces may run at the same time.
 */
#include "data/storage/reader_pool.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/storage/app_database.h"
#include "data/storage/database_error.h"
#include "data/storage/sqlite_connection.h"
#include "data/storage/temp_database.h"

namespace zuno {
namespace {

// The database is opened first, so the file and its tables exist before the second connection and
// the pool use the path.
class ReaderPoolTest : public ::testing::Test {
protected:
    TempDirectory directory;
    std::string path = directory.file("zuno.db");
    std::unique_ptr<AppDatabase> database = AppDatabase::open(path);
    std::unique_ptr<SqliteConnection> own = AppDatabase::openWriter(path);
};

TEST_F(ReaderPoolTest, EveryPieceRunsOnAConnectionOfItsOwnAndTheHelpersOnlyRead) {
    // Two helpers plus the caller's connection give a width of 3, which is also the largest number
    // of pieces one call accepts.
    ReaderPool pool(path, 2);
    ASSERT_EQ(pool.width(), 3u);
    std::set<sqlite3*> connections;
    std::atomic<int> writes{0};
    std::mutex seen;
    pool.runEach(*own, 3, [&](SqliteConnection& connection, std::size_t piece) {
        {
            std::lock_guard lock(seen);
            connections.insert(connection.handle());
        }
        // Piece 0 leaves before the insert, because the caller's connection was opened for writing
        // and would let it through.
        if (piece == 0) {
            EXPECT_EQ(&connection, own.get());
            return;
        }
        try {
            connection.execute("INSERT INTO meta (key, value) VALUES ('piece', 'wrote')");
            ++writes;
        } catch (const DatabaseError&) {
        }
    });
    EXPECT_EQ(connections.size(), 3u);
    EXPECT_EQ(writes, 0) << "a helper's connection refuses writes";
    EXPECT_FALSE(database->getMeta("piece").has_value());
}

TEST_F(ReaderPoolTest, AFailedPieceIsRaisedOnceEveryPieceHasEnded) {
    ReaderPool pool(path, 3);
    std::atomic<int> ended{0};
    auto run = [&] {
        pool.runEach(*own, 4, [&](SqliteConnection&, std::size_t piece) {
            if (piece == 1) throw std::runtime_error("piece 1 failed");
            // The delay makes the three other pieces outlast the one that throws. If runEach
            // raised the error without waiting, ended would still be below 3 at the check.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++ended;
        });
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(ended, 3);
    // Three helpers and the caller make a width of 4, so five pieces are refused.
    EXPECT_THROW(pool.runEach(*own, 5, [](SqliteConnection&, std::size_t) {}), std::invalid_argument);
    // The pool stays usable after a failure.
    ended = 0;
    pool.runEach(*own, 4, [&](SqliteConnection&, std::size_t) { ++ended; });
    EXPECT_EQ(ended, 4);
}

}  // namespace
}  // namespace zuno
