// zuno-tool xmltv: runs the guide reader on an XMLTV file or link, plain or gzip, and prints one
// JSON object: the programmes it keeps in the window around "now", the distinct channel ids
// among them, and the first and last start times. A link is downloaded the way the app
// downloads a guide URL (through the request gate, redirects followed, read while it streams);
// a file is read in pieces, so neither has to fit in memory. A refused guide prints its message
// on standard error and exits with status 2.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/event_loop.h"
#include "base/io_transport.h"
#include "base/url.h"
#include "commands.h"
#include "data/catalog/xmltv_body_reader.h"
#include "data/catalog/xmltv_client.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"

namespace zuno::tool {

namespace {

int usage() {
    std::fputs("usage: zuno-tool xmltv <file-or-url> [--now <ms>]\n", stderr);
    return 2;
}

// The playlist id the programmes carry; it appears nowhere in the output.
constexpr const char* toolPlaylist = "zuno-tool";

Task<std::vector<Programme>> download(std::string url, long long nowMs) {
    SystemClock clock;
    KeyValueProviderThrottleStore throttle(nullptr);
    ProviderRequestGate gate(throttle, clock);
    IoTransport transport;
    XmlTvClient client(gate, transport.asCall());
    co_return co_await client.downloadFrom(toolPlaylist, std::move(url), nowMs);
}

std::vector<Programme> readFile(const std::string& path, long long nowMs) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
    XmlTvBodyReader reader(toolPlaylist, nowMs);
    std::vector<char> buffer(1 << 16);
    try {
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
            reader.feed(std::string_view(buffer.data(), got));
        }
    } catch (...) {
        std::fclose(file);
        throw;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw std::runtime_error("Cannot read " + path);
    return reader.finish();
}

// The guide's window is reckoned from "now" in both directions, so "now" must leave room for it:
// from the epoch to the end of year 9999, the last time a guide can name.
constexpr long long latestNowMs = 253402300799999;

std::optional<long long> parseMs(const std::string& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < 0 || value > latestNowMs) return std::nullopt;
    return value;
}

}  // namespace

int runXmlTv(const std::vector<std::string>& args) {
    std::optional<std::string> source;
    std::optional<long long> now;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--now") {
            if (i + 1 == args.size() || !(now = parseMs(args[i + 1]))) return usage();
            ++i;
        } else if (!source && !args[i].empty()) {
            source = args[i];
        } else {
            return usage();
        }
    }
    if (!source) return usage();
    const long long nowMs = now.value_or(SystemClock().nowMs());

    const std::vector<Programme> programmes =
        parseHttpUrl(*source) ? runUntilComplete(download(*source, nowMs)) : readFile(*source, nowMs);

    std::set<std::string> channels;
    std::optional<long long> first;
    std::optional<long long> last;
    for (const Programme& p : programmes) {
        channels.insert(p.channelId);
        first = std::min(first.value_or(p.startsAt), p.startsAt);
        last = std::max(last.value_or(p.startsAt), p.startsAt);
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["programmes"] = programmes.size();
    out["channels"] = channels.size();
    out["firstStart"] = first ? nlohmann::ordered_json(*first) : nlohmann::ordered_json(nullptr);
    out["lastStart"] = last ? nlohmann::ordered_json(*last) : nlohmann::ordered_json(nullptr);
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

}  // namespace zuno::tool
