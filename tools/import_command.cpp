// zuno-tool import: adds a playlist into a data directory the way the app does (the real
// services, repository, request gate and database) and prints what was stored as one JSON
// object: the playlist id, top-level items and categories per library, and the wall time.
// Progress goes to standard error as it happens. The Xtream password is read from standard
// input, never from the command line, and nothing secret is printed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/event_loop.h"
#include "base/text.h"
#include "base/url.h"
#include "commands.h"
#include "data/providers/m3u/m3u_file.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/records/validation.h"
#include "data/storage/app_database.h"
#include "state/services.h"

namespace zuno::tool {

namespace {

namespace fs = std::filesystem;

int usage() {
    std::fputs(
        "usage: zuno-tool import <m3u-file-or-url> [--data-dir DIR] [--keep]\n"
        "       zuno-tool import --xtream <server-url> <user> [--data-dir DIR] [--keep]  (password on stdin)\n",
        stderr);
    return 2;
}

struct Options {
    bool xtream = false;
    std::vector<std::string> positional;
    std::optional<std::string> dataDir;
    bool keep = false;
};

// Flags and positional arguments may come in any order, and a repeated --data-dir keeps the last
// value. Returns nullopt for a command line that does not fit, which runImport answers with the
// usage text and status 2.
std::optional<Options> parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--xtream") {
            options.xtream = true;
        } else if (args[i] == "--keep") {
            // The bounds check keeps the read of the next argument inside the list. A --data-dir
            // in last place fails it, falls through to the "--" branch below and is refused like
            // an unknown flag.
            options.keep = true;
        } else if (args[i] == "--data-dir" && i + 1 < args.size()) {
            options.dataDir = args[++i];
        } else if (text::startsWith(args[i], "--")) {
            return std::nullopt;
        } else {
            options.positional.push_back(args[i]);
        }
    }
    // With --xtream the server address and the user name are both needed, otherwise just the
    // source. So "--xtream URL" with no user gives one positional where two are required and is
    // refused. inputOf indexes the list relying on this check.
    if (options.positional.size() != (options.xtream ? 2u : 1u)) return std::nullopt;
    return options;
}

// A directory made for this run; removed when the run ends unless it is to be kept.
class RunDirectory {
public:
    // A directory named by the caller counts as kept even without --keep, so the destructor can
    // only remove one that was created here.
    RunDirectory(std::optional<std::string> given, bool keep) : keep_(keep || given.has_value()) {
        if (given) {
            path_ = *given;
            return;
        }
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "zuno-import-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("Could not create a temporary directory.");
        path_ = pattern;
    }
    // A copy would remove the same directory a second time, possibly while the other object still
    // uses it.
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;
    ~RunDirectory() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!keep_) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool keep_;
};

PlaylistInput inputOf(const Options& options) {
    const std::string& source = options.positional[0];
    if (options.xtream) {
        std::string password;
        std::getline(std::cin, password);
        // getline drops the newline but leaves the carriage return of a CRLF line ending, which
        // would otherwise become part of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
        return PlaylistInput{.name = "Imported playlist", .url = source, .username = options.positional[1],
                             .password = std::move(password), .allowHttp = text::startsWith(source, "http://")};
    }
    if (parseHttpUrl(source)) {
        return PlaylistInput{.name = "Imported playlist", .url = source,
                             .allowHttp = text::startsWith(source, "http://"), .type = PlaylistType::m3uUrl};
    }
    // Whatever does not parse as an HTTP address is taken as a file path and loaded here, before
    // any storage is opened.
    return PlaylistInput{.name = "Imported playlist", .type = PlaylistType::m3uFile, .file = loadM3uFile(source)};
}

void reportProgress(const PlaylistImportProgress& progress) {
    // Indexed by the numeric value of the stage, so the order and number of these texts must match
    // the enum.
    static const char* const stages[] = {"VALIDATING", "IMPORTING", "FAILED", "COMPLETE"};
    std::string line = stages[static_cast<int>(progress.stage)];
    // Without a library the word is left out, as in "VALIDATING completed=0 items=0".
    if (progress.library) line += " " + std::string(name(*progress.library));
    line += " completed=" + std::to_string(progress.completed.size()) + " items=" + std::to_string(progress.items);
    if (progress.error) line += " error=" + progress.error->text;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The query must take the playlist id as ?1 and the library name as ?2. COUNT(*) without grouping
// yields exactly one row, zero included, so a single step is enough.
long long countOf(AppDatabase& database, const char* sql, const std::string& playlistId, Library library) {
    auto statement = database.connection().prepare(sql);
    statement.bind(1, playlistId).bind(2, name(library));
    statement.step();
    return statement.integer(0);
}

}  // namespace

int runImport(const std::vector<std::string>& args) {
    const std::optional<Options> options = parseOptions(args);
    if (!options) return usage();
    // Started before the input is read, so the reported seconds include loading the file or
    // waiting for the password.
    const auto started = std::chrono::steady_clock::now();
    // Declared outside the try block so that the services created inside it are destroyed before
    // the directory is removed.
    RunDirectory directory(options->dataDir, options->keep);
    try {
        PlaylistInput input = inputOf(*options);
        std::unique_ptr<Services> services = runUntilComplete(Services::create(directory.path(), sharedProcessClock()));
        const std::string id = runUntilComplete(services->playlists().add(std::move(input), reportProgress));
        const std::optional<PlaylistRow> row = services->database().playlist(id);
        // An import can fail without an exception: add still returns an id and the failure is
        // stored in the playlist's row. It ends with status 2 and no JSON.
        if (row && row->error) {
            std::fprintf(stderr, "%s\n", row->error->text.c_str());
            return 2;
        }
        // The ordered variant prints keys in the order they are inserted instead of sorting them.
        nlohmann::ordered_json result;
        result["playlistId"] = id;
        // Items that have a parent are left out of the count. Both queries share the parameter
        // order countOf binds.
        for (const auto& [key, sql] : {std::pair{"items", "SELECT COUNT(*) FROM items WHERE playlistId = ?1 AND "
                                                          "library = ?2 AND parentId IS NULL"},
                                       std::pair{"categories", "SELECT COUNT(*) FROM categories WHERE "
                                                               "playlistId = ?1 AND library = ?2"}}) {
            nlohmann::ordered_json counts;
            for (const Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
                counts[std::string(name(library))] = countOf(services->database(), sql, id, library);
            }
            result[key] = counts;
        }
        result["seconds"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s\n", result.dump().c_str());
        // The handlers below print their message and fall through to the final return, so each
        // failure they catch ends with status 2.
        return 0;
    } catch (const ProviderException& error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
    } catch (const ValidationError& error) {
        std::fprintf(stderr, "%s\n", error.message().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Could not open ZUNO's storage: %s\n", error.what());
    }
    return 2;
}

}  // namespace zuno::tool
