#include "data/storage/reader_pool.h"

#include <algorithm>
#include <exception>
#include <latch>
#include <stdexcept>
#include <thread>

#include "base/worker_thread.h"
#include "data/storage/app_database.h"
#include "data/storage/sqlite_connection.h"

namespace zuno {

namespace {

// Past four pieces a library read gains little: the pieces wait on the kernel's page faults.
constexpr std::size_t mostHelpers = 3;

}  // namespace

ReaderPool::ReaderPool(std::string path, std::size_t helpers) : path_(std::move(path)), connections_(helpers) {
    helpers_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) helpers_.push_back(std::make_unique<WorkerThread>());
}

ReaderPool::~ReaderPool() = default;

std::size_t ReaderPool::helpersForThisMachine() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 2 ? 0 : std::min<std::size_t>(cores - 2, mostHelpers);
}

SqliteConnection& ReaderPool::connection(std::size_t helper) {
    auto& connection = connections_[helper];
    if (!connection) {
        connection = AppDatabase::openWriter(path_);
        connection->execute("PRAGMA query_only = 1");
    }
    return *connection;
}

void ReaderPool::runEach(SqliteConnection& own, std::size_t pieces,
                         const std::function<void(SqliteConnection&, std::size_t)>& piece) {
    if (pieces == 0) return;
    if (pieces > width()) throw std::invalid_argument("more pieces than readers");
    std::vector<std::exception_ptr> errors(pieces);
    std::latch ended(static_cast<std::ptrdiff_t>(pieces - 1));
    for (std::size_t i = 1; i < pieces; ++i) {
        // The job refers to this frame's locals: this call waits for every job before returning.
        try {
            helpers_[i - 1]->post([this, &piece, &errors, &ended, i] {
                try {
                    piece(connection(i - 1), i);
                } catch (...) {
                    errors[i] = std::current_exception();
                }
                ended.count_down();
            });
        } catch (...) {
            // Not handed over (no memory for the job): counted as ended, with its failure.
            errors[i] = std::current_exception();
            ended.count_down();
        }
    }
    try {
        piece(own, 0);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    ended.wait();
    for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

}  // namespace zuno
