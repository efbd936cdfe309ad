#pragma once

// ReaderPool: a few threads, each with a read-only connection of its own to the database file,
// that share one large read with the thread asking for it. The asker cuts the read into pieces;
// the pool runs the first on the asker's thread and connection and the others on its threads,
// all at once, and returns when every piece has ended. For the reads of a whole library, which
// one connection steps through in tens of milliseconds. Asked from one worker thread, never from
// the main loop. The pool's connections are opened on their threads at first use and kept.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zuno {

class SqliteConnection;
class WorkerThread;

class ReaderPool {
public:
    // `path`: the migrated database file; `helpers`: the threads besides the asker's.
    ReaderPool(std::string path, std::size_t helpers);
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;
    ~ReaderPool();

    // The helpers this machine's cores give room for, beside the main loop and the asker.
    static std::size_t helpersForThisMachine();

    // How many pieces can run at once: the helpers and the asker.
    std::size_t width() const noexcept { return helpers_.size() + 1; }

    // Runs piece(connection, i) for every i below `pieces` (at most width()): piece 0 on the
    // calling thread with `own`, each other on a helper with the helper's connection. Returns
    // once all have ended; then raises the exception of the first piece that raised, if any.
    // Pieces must not share what they write.
    void runEach(SqliteConnection& own, std::size_t pieces,
                 const std::function<void(SqliteConnection& connection, std::size_t piece)>& piece);

private:
    SqliteConnection& connection(std::size_t helper);  // that helper's thread only

    std::string path_;
    std::vector<std::unique_ptr<SqliteConnection>> connections_;  // element i: helper i's thread only
    std::vector<std::unique_ptr<WorkerThread>> helpers_;  // last: joined before the connections close
};

}  // namespace zuno
