// Whole-path figures: the M3U paths as a user meets them, from the bytes on disk or on the wire
// to the built catalog. The input is the real iptv-org-all.m3u of ../shared/testdata (4.5 MB)
// and that file nine times over (40.5 MB), written at start into a temporary folder.
//
// First runs start zuno-tool as a new process, as a user does (dynamic loading, page faults and
// all), under /usr/bin/time for the peak resident set; the CPU time (user and system, about 1 ms
// of it the time program's own) comes from the kernel when they end:
//   BM_FileFirstRun/copies:0 (an empty file), /1, /9: `zuno-tool m3u <file>`.
//   BM_LinkFirstRun/copies:9: `zuno-tool m3u <link>`, served by a loopback server.
// Steady states repeat the same path inside this process once it is warm:
//   BM_FileSteady: file → UTF-8 stream decoder → parser → catalog, in 64 KiB reads.
//   BM_LinkSteady: loopback server → request gate → transport → decoder → parser → catalog.
//   BM_LinkTransportSteady: the transport and its decoder alone, the pieces counted and dropped.
// Counters: cpuMs (user + system), peakRssMB (the whole process for first runs; for steady
// states the growth of this process's peak during the run) and peakOverInput (that over the
// input size), built (the catalog's streams; the bytes handed on, for the transport alone);
// bytes_per_second is the input over the wall time. Run with
// --benchmark_repetitions=7 for medians (first runs repeat 7 times by themselves).
//
// The guide downloaded and imported is measured beside its parser, in xmltv_bench.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/event_loop.h"
#include "base/io_transport.h"
#include "base/text.h"
#include "bench_support.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_catalog.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/m3u/m3u_parser.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zuno {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t pieceBytes = 65536;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The real playlist `copies` times over in a temporary file, made once per copy count.
class Playlists {
public:
    static Playlists& shared() {
        static Playlists playlists;
        return playlists;
    }

    bool available() const { return !real_.empty(); }

    const fs::path& file(int copies) {
        for (const auto& [count, path] : files_) {
            if (count == copies) return path;
        }
        const fs::path path = directory_ / ("playlist-" + std::to_string(copies) + ".m3u");
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < copies; ++i) out << real_;
        files_.emplace_back(copies, path);
        return files_.back().second;
    }

    const std::string& text(int copies) {
        if (copies != textCopies_) {
            text_ = readFile(file(copies));
            textCopies_ = copies;
        }
        return text_;
    }

private:
    Playlists() : real_(readFile(fs::path(ZUNO_TESTDATA_DIR) / "m3u/iptv-org-all.m3u")) {}

    test::TempDir directory_;
    std::string real_;
    std::vector<std::pair<int, fs::path>> files_;
    std::string text_;
    int textCopies_ = -1;
};

// Serves one text at "/playlist.m3u" straight from memory, in pieces, without a copy per request.
class PlaylistServer {
public:
    explicit PlaylistServer(const std::string& text) {
        server_.get("/playlist.m3u", [&text](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                text.size(), "audio/x-mpegurl",
                [&text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(text.data() + offset, std::min(length, pieceBytes));
                });
        });
    }

    std::string url() const { return server_.url("/playlist.m3u"); }

private:
    test::LoopbackServer server_;
};

// One run of a program to its end.
struct ProcessRun {
    int status = -1;
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system
    double peakRssBytes = 0;
};

constexpr const char* timeProgram = "/usr/bin/time";

// Starts `arguments` (the program first) under /usr/bin/time, with its output dropped, and
// waits for it. The peak comes from the time program, which starts the command from a small
// process of its own: a child spawned from this one would count this process's resident set,
// which it shares until it has started, as its own peak.
ProcessRun runProcess(const std::vector<std::string>& arguments, const fs::path& report) {
    std::vector<std::string> command = {timeProgram, "-f", "%M", "-o", report.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child) return run;
    // Measured here: the time program's own figure has a resolution of 10 ms.
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The last line: the time program writes a line of its own first when the command failed.
    std::ifstream in(report);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        if (!line.empty()) last = line;
    }
    double kib = 0;
    if (std::sscanf(last.c_str(), "%lf", &kib) != 1) return run;
    run.peakRssBytes = kib * 1024;
    // The time program's own usage with that of the child it waited for, to the microsecond
    // (its own figures are in hundredths of a second); the time program adds about 1 ms.
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string tool = std::string(ZUNO_BIN_DIR) + "/zuno-tool";

// One `zuno-tool m3u <source>` per iteration. An empty playlist is refused (status 2); anything
// else must succeed.
void measureTool(benchmark::State& state, const std::string& source, std::size_t inputBytes) {
    if (!fs::exists(timeProgram)) return state.SkipWithError("/usr/bin/time is not installed");
    const test::TempDir reports;
    for (auto _ : state) {
        const ProcessRun run = runProcess({tool, "m3u", source}, reports / "time.txt");
        if (run.status != (inputBytes == 0 ? 2 : 0)) {
            state.SkipWithError("zuno-tool failed");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        state.counters["cpuMs"] = run.cpuSeconds * 1e3;
        state.counters["peakRssMB"] = run.peakRssBytes / 1e6;
        if (inputBytes > 0) state.counters["peakOverInput"] = run.peakRssBytes / static_cast<double>(inputBytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputBytes));
}

void BM_FileFirstRun(benchmark::State& state) {
    Playlists& playlists = Playlists::shared();
    if (!playlists.available()) return state.SkipWithError("no test data");
    const int copies = static_cast<int>(state.range(0));
    const fs::path& path = playlists.file(copies);
    measureTool(state, path.string(), fs::file_size(path));
}
BENCHMARK(BM_FileFirstRun)->ArgName("copies")->Arg(0)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(7)->UseManualTime();

void BM_LinkFirstRun(benchmark::State& state) {
    Playlists& playlists = Playlists::shared();
    if (!playlists.available()) return state.SkipWithError("no test data");
    const std::string& text = playlists.text(static_cast<int>(state.range(0)));
    PlaylistServer server(text);
    measureTool(state, server.url(), text.size());
}
BENCHMARK(BM_LinkFirstRun)->ArgName("copies")->Arg(9)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(7)->UseManualTime();

// The file path the tool takes: 64 KiB reads, decoded as they come, fed to the parser.
M3uList parseFile(const fs::path& path) {
    M3uParser parser;
    M3uTextFeed feed(parser);
    text::Utf8StreamDecoder decoder;
    std::vector<char> buffer(pieceBytes);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) feed(decoder.feedView(std::string_view(buffer.data(), got)));
    feed(decoder.finish());
    std::fclose(file);
    return parser.finish();
}

// Reports one timed piece of work of a steady state: its time, CPU and peak growth.
template <typename Work>
void measureSteady(benchmark::State& state, std::size_t inputBytes, Work work) {
    work();  // warm: the allocator, the caches and the connection
    for (auto _ : state) {
        const bench::FreshRun run = bench::measureOnce(work, [](std::size_t count) { return count; });
        if (run.count == 0) {
            state.SkipWithError("nothing was built");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["cpuMs"] = (run.userSeconds + run.systemSeconds) * 1e3;
        state.counters["peakRssMB"] = run.peakGrowthBytes / 1e6;
        state.counters["peakOverInput"] = run.peakGrowthBytes / static_cast<double>(inputBytes);
        state.counters["built"] = run.count;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputBytes));
}

void BM_FileSteady(benchmark::State& state) {
    Playlists& playlists = Playlists::shared();
    if (!playlists.available()) return state.SkipWithError("no test data");
    const fs::path& path = playlists.file(static_cast<int>(state.range(0)));
    measureSteady(state, fs::file_size(path), [&path] {
        const M3uCatalog catalog = M3uCatalog::build(parseFile(path));
        return catalog.snapshot()->streams().size();
    });
}
BENCHMARK(BM_FileSteady)->ArgName("copies")->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

// A steady state of the link path: `work(transport, url)` downloads the served playlist.
template <typename Work>
void measureLinkSteady(benchmark::State& state, Work work) {
    Playlists& playlists = Playlists::shared();
    if (!playlists.available()) return state.SkipWithError("no test data");
    const std::string& text = playlists.text(static_cast<int>(state.range(0)));
    PlaylistServer server(text);
    IoTransport transport;
    const std::string url = server.url();
    measureSteady(state, text.size(), [&] { return work(transport, url); });
}

void BM_LinkSteady(benchmark::State& state) {
    SystemClock clock;
    measureLinkSteady(state, [&clock](IoTransport& transport, const std::string& url) {
        // A gate of its own each time: one gate spaces requests to a host seconds apart.
        KeyValueProviderThrottleStore throttle(nullptr);
        ProviderRequestGate gate(throttle, clock);
        const M3uCatalog catalog = M3uCatalog::build(runUntilComplete(M3uClient::downloadList(gate, transport.asCall(), url)));
        return catalog.snapshot()->streams().size();
    });
}
BENCHMARK(BM_LinkSteady)->ArgName("copies")->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

void BM_LinkTransportSteady(benchmark::State& state) {
    measureLinkSteady(state, [](IoTransport& transport, const std::string& url) {
        std::size_t received = 0;
        HttpRequest request;
        request.url = url;
        request.onChunk = [&received](std::string_view piece) { received += piece.size(); };
        runUntilComplete(transport.call(std::move(request)));
        return received;
    });
}
BENCHMARK(BM_LinkTransportSteady)->ArgName("copies")->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) {
    return zuno::bench::benchmarkMain(argc, argv);
}
