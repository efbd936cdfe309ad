/*
 * Gives storage tests a private directory and a way to prepare database files without AppDatabase.
 * A test creates a TempDirectory, takes a path from it, may run SQL or a fixture's text on that
 * path, and then opens the file. The directory must outlive the connections to its files, and
 * setup problems are thrown as std::runtime_error.
 */
#pragma once

// A temporary directory for real database files in storage tests, removed with its contents.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <glib.h>
#include <sqlite3.h>

namespace zuno {

class TempDirectory {
public:
    TempDirectory() {
        GError* error = nullptr;
        // GLib replaces the X characters to get a unique name, so tests running side by side do
        // not share files. The returned string belongs to the caller.
        gchar* path = g_dir_make_tmp("zuno-storage-XXXXXX", &error);
        if (path == nullptr) {
            std::string message = error ? error->message : "g_dir_make_tmp failed";
            g_clear_error(&error);
            throw std::runtime_error(message);
        }
        path_ = path;
        g_free(path);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory() {
        // Taking an error code keeps remove_all from throwing on a filesystem error, since an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes a database file straight through SQLite, outside the code under test.
inline void writeRawDatabase(const std::string& path, const std::string& sql) {
    sqlite3* connection = nullptr;
    if (sqlite3_open(path.c_str(), &connection) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    char* message = nullptr;
    int code = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message);
    // Copies the message before SQLite's buffer is freed, so the connection can be closed before
    // the exception is thrown.
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(connection);
    if (code != SQLITE_OK) throw std::runtime_error("fixture SQL failed: " + text);
}

inline std::string readFixture(const std::string& relative) {
    std::ifstream in(std::string(ZUNO_FIXTURES_DIR) + "/" + relative);
    if (!in) throw std::runtime_error("missing fixture " + relative);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace zuno
