#pragma once

// The one error of the database layer: a failed SQLite call, carrying SQLite's own message and
// its extended result code. Repositories decide what the user sees.

#include <stdexcept>
#include <string>

namespace zuno {

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    // SQLite's extended result code (SQLITE_ERROR when the failure is our own).
    int code() const noexcept { return code_; }

private:
    int code_;
};

}  // namespace zuno
