// zuno-tool m3u: runs the M3U parser and catalog builder on a playlist file or link and prints
// what they made of it as one JSON object of counts. Never prints titles or addresses: stream
// links carry the account's login. A link is downloaded the way the app downloads it (through
// the request gate, redirects followed, parsed while it streams); a file is read in pieces, so
// neither has to fit in memory as a whole.

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/event_loop.h"
#include "base/io_transport.h"
#include "base/json.h"
#include "base/text.h"
#include "base/url.h"
#include "commands.h"
#include "data/providers/gate/gated_get.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_catalog.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/m3u/m3u_file.h"
#include "data/providers/m3u/m3u_parser.h"
#include "data/providers/provider_exception.h"

namespace zuno::tool {

namespace {

int usage() {
    std::fputs("usage: zuno-tool m3u <file-or-url>\n", stderr);
    return 2;
}

Task<M3uList> download(std::string url) {
    SystemClock clock;
    KeyValueProviderThrottleStore throttle(nullptr);
    ProviderRequestGate gate(throttle, clock);
    IoTransport transport;
    co_return co_await M3uClient::downloadList(gate, transport.asCall(), std::move(url));
}

// Parses the file as it is read, as the app reads one. Raises ProviderException when it cannot
// be read or holds no playlist.
M3uList readFile(const std::string& path) {
    M3uParser parser;
    readM3uFile(path, [&parser](std::string_view piece) { parser.push(piece); });
    M3uList list = parser.finish();
    if (list.entries.empty()) throw ProviderException(std::string(M3uClient::fileNotPlaylistText));
    return list;
}

// What the parser found, after its per-host correction.
struct ParsedCounts {
    std::size_t entries = 0;
    std::size_t kinds[3] = {0, 0, 0};
    std::size_t guideUrls = 0;
    bool truncated = false;
};

ParsedCounts countsOf(const M3uList& list) {
    ParsedCounts counts;
    counts.entries = list.entries.size();
    for (const M3uEntry& entry : list.entries) ++counts.kinds[static_cast<int>(entry.kind())];
    counts.guideUrls = list.guideUrls.size();
    counts.truncated = list.truncated;
    return counts;
}

// Keys in the order a reader expects them: the parser's counts, then the catalog's.
using OrderedJson = nlohmann::ordered_json;

OrderedJson summary(const ParsedCounts& parsed, const M3uCatalog& catalog) {
    OrderedJson groups = OrderedJson::object();
    for (const Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
        groups[std::string(name(library))] = catalog.groups(library).size();
    }
    OrderedJson out = OrderedJson::object();
    out["entries"] = parsed.entries;
    out["live"] = parsed.kinds[static_cast<int>(M3uKind::live)];
    out["movies"] = parsed.kinds[static_cast<int>(M3uKind::movie)];
    out["episodes"] = parsed.kinds[static_cast<int>(M3uKind::episode)];
    out["guideUrls"] = parsed.guideUrls;
    out["truncated"] = parsed.truncated;
    OrderedJson built = OrderedJson::object();
    built["live"] = catalog.entries(Library::LIVE).size();
    built["movies"] = catalog.entries(Library::MOVIES).size();
    built["series"] = catalog.entries(Library::SERIES).size();
    built["episodes"] = catalog.episodeCount();
    built["duplicates"] = catalog.duplicates();
    built["groups"] = groups;
    out["catalog"] = built;
    return out;
}

}  // namespace

int runM3u(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty()) return usage();
    const std::string& source = args[0];
    try {
        M3uList list;
        if (parseHttpUrl(source)) {
            list = runUntilComplete(download(source));
        } else if (source.find("://") != std::string::npos) {
            throw ProviderException(std::string(incompleteUrlText));
        } else {
            list = readFile(source);
        }
        if (list.entries.empty()) throw ProviderException(std::string(M3uClient::notM3uText));
        const ParsedCounts parsed = countsOf(list);
        const M3uCatalog catalog = M3uCatalog::build(std::move(list));
        std::printf("%s\n", summary(parsed, catalog).dump(2).c_str());
        return 0;
    } catch (const ProviderException& error) {
        std::fprintf(stderr, "%s\n", error.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", std::string(M3uClient::tooLargeText).c_str());
    } catch (const std::exception&) {
        std::fprintf(stderr, "%s\n", std::string(M3uClient::notM3uText).c_str());
    }
    return 2;
}

}  // namespace zuno::tool
