// zuno-tool xtream-file: runs the Xtream decoder on a saved player API answer and prints what it
// made of it as JSON. Prints counts only, never titles or addresses, so a summary can be shared
// without leaking a provider's stream or picture URLs.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "commands.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/xtream_decoder.h"
#include "data/records/catalog_row_rules.h"

namespace zuno::tool {

namespace {

// Reads a saved answer whole into memory, decodes it by action and prints a summary. The action
// picks one of three paths: a category list, a title list with optional categories, or the details
// of a single series or movie. The decoding step fills the summary by reference, so whatever it
// wrote before an exception is still printed, with the failure added. Unreadable files end the run
// before any JSON appears; those and decoding failures both exit with 2.
constexpr const char* playlistId = "file";

int usage() {
    std::fputs(
        "usage: zuno-tool xtream-file <action> <file> [<categories-file>]\n"
        "  <action>: get_live_streams, get_vod_streams, get_series, get_series_info, get_vod_info,\n"
        "            get_live_categories, get_vod_categories, get_series_categories\n"
        "  <categories-file>: the library's saved categories answer, for a titles action; without\n"
        "            it every category a title names counts as known\n",
        stderr);
    return 2;
}

// The file's bytes, or none with the reason on standard error.
std::optional<std::string> readFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "Cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::string bytes;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    // A read of zero bytes means either the end or an error, and only the stream's error flag
    // tells them apart. A directory, for instance, can open on Linux and then fail on the first
    // read. The error number is saved now because closing the file may overwrite it.
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "Cannot read %s: %s\n", path.c_str(), std::strerror(error));
        return std::nullopt;
    }
    return bytes;
}

// Pairs a library with the kind of list asked for: true for its titles, false for its categories.
struct LibraryAction {
    Library library;
    bool titles;
};

// Matches the action against the two names each library declares, so the categories action of LIVE
// gives {LIVE, false}. The two info actions match nothing and return none, which sends decode on
// to its details part.
std::optional<LibraryAction> libraryAction(const std::string& action) {
    for (Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
        const LibraryInfo& info = LibraryInfo::of(library);
        if (action == info.titlesAction) return LibraryAction{library, true};
        if (action == info.categoriesAction) return LibraryAction{library, false};
    }
    return std::nullopt;
}

// Builds the row that the details decoder takes beside the body. The id is derived from the same
// playlist id, kind and remote id as the fields, so they must be changed together. None of it
// reaches the summary.
ItemRow storedItem(ContentKind kind) {
    return ItemRow{
        .id = catalogId(playlistId, kind, "0"),
        .playlistId = playlistId,
        .library = kind == ContentKind::SERIES ? Library::SERIES : Library::MOVIES,
        .remoteId = "0",
        .kind = kind,
    };
}

// Decodes `body` as the answer to `action` into `summary`. Raises what the decoder raises.
void decode(XtreamDecoder& decoder, const std::string& action, const std::string& body,
            const std::optional<std::string>& categoriesBody, Json& summary) {
    if (const auto libraryPart = libraryAction(action)) {
        summary["library"] = std::string(name(libraryPart->library));
        if (!libraryPart->titles) {
            summary["categories"] = decoder.categories(body, playlistId, libraryPart->library).size();
            return;
        }
        // None and an empty list differ: none means no categories file was given, while a file
        // that lists no categories gives an empty list.
        std::optional<std::vector<CategoryRow>> categories;
        if (categoriesBody) {
            categories = decoder.categories(*categoriesBody, playlistId, libraryPart->library);
            // Counted before the list is moved into the titles call, and kept in the summary even
            // if that call raises.
            summary["categories"] = categories->size();
        }
        TitleCounts counts;
        const LibrarySnapshot snapshot =
            decoder.titles(body, playlistId, libraryPart->library, std::move(categories), &counts);
        summary["answered"] = counts.answered;
        summary["items"] = snapshot.items.size();
        // Titles answered but not kept: 120 answered with 117 items gives 3.
        summary["duplicates"] = counts.answered - snapshot.items.size();
        summary["fallbackCategoryItems"] = counts.fallback;
        std::size_t withArtwork = 0;
        std::size_t withYear = 0;
        std::size_t withRating = 0;
        std::size_t withAdded = 0;
        for (const ItemRow& item : snapshot.items) {
            withArtwork += item.artworkUrl ? 1 : 0;
            withYear += item.year ? 1 : 0;
            withRating += item.rating ? 1 : 0;
            withAdded += item.added ? 1 : 0;
        }
        summary["withArtwork"] = withArtwork;
        summary["withAdded"] = withAdded;
        // Year and rating are counted for every library but left out of a live summary.
        if (libraryPart->library != Library::LIVE) {
            summary["withYear"] = withYear;
            summary["withRating"] = withRating;
        }
        return;
    }
    // The caller lets only the two info actions come this far, so anything but a series is a movie
    // here.
    const bool series = action == "get_series_info";
    const DetailSnapshot details = decoder.details(body, storedItem(series ? ContentKind::SERIES : ContentKind::MOVIE));
    summary["hasDescription"] = !details.description.empty();
    summary["tmdbId"] = details.tmdbId ? Json(*details.tmdbId) : Json(nullptr);
    if (series) {
        // A set, so each season counts once: episodes in seasons 1, 1 and 2 give 3 episodes and 2
        // seasons.
        std::set<long long> seasons;
        for (const ItemRow& episode : *details.episodes) seasons.insert(CatalogRowRules::seasonOf(episode.sortOrder));
        summary["episodes"] = details.episodes->size();
        summary["seasons"] = seasons.size();
    }
}

}  // namespace

int runXtreamFile(const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3) return usage();
    const std::string& action = args[0];
    const bool known = libraryAction(action) || action == "get_series_info" || action == "get_vod_info";
    // A categories file is accepted only with a titles action; with a categories or info action a
    // third argument gets the usage. The first lookup guards the dereference in the second.
    if (!known || (args.size() == 3 && !(libraryAction(action) && libraryAction(action)->titles))) return usage();

    const auto body = readFile(args[1]);
    // The reason has already been printed by readFile.
    if (!body) return 2;
    std::optional<std::string> categoriesBody;
    if (args.size() == 3) {
        categoriesBody = readFile(args[2]);
        if (!categoriesBody) return 2;
    }

    // Set before decoding, so even an answer that cannot be decoded is reported with its action
    // and size.
    Json summary = {{"action", action}, {"bytes", body->size()}};
    std::optional<std::string> failure;
    try {
        XtreamDecoder decoder;
        // A provider error keeps its own message, while other standard exceptions share one
        // general text.
        decode(decoder, action, *body, categoriesBody, summary);
    } catch (const ProviderException& error) {
        failure = error.message();
    } catch (const std::exception&) {
        // Text that is not JSON, wrong shapes, or a body too big for memory: what the client
        // would tell the user about this answer.
        failure = std::string(unsupportedResponseText);
    }
    // The failure appears in the JSON as well as on standard error, so a saved summary still shows
    // why its counts are incomplete.
    if (failure) summary["failure"] = *failure;
    std::printf("%s\n", summary.dump(2).c_str());
    if (failure) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        return 2;
    }
    return 0;
}

}  // namespace zuno::tool
