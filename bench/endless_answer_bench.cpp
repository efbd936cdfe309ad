// What an endless answer costs: zuno-tool run the way a user runs it against a loopback server
// that never stops sending, measured from outside as the peak resident set of the tool's
// process, with its exit status and the seconds until it gave up.
//   import_xtream_endless: `import --xtream` against a provider whose every list is endless.
//   probe_endless_text/<kind>: `probe` on a link that streams endless text (a playlist,
//   subtitles, plain text).
// Both must end with a message and status 2 in bounded memory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/loopback_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path toolPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "zuno-tool"; }

struct ToolOutcome {
    int status = -1;  // exit status, -1 when ended by a signal
    double peakMegabytes = 0;
    double seconds = 0;
    std::string err;
};

// Runs the tool with `input` on standard input and waits for it.
ToolOutcome runTool(const std::vector<std::string>& args, const std::string& input) {
    const fs::path scratch = fs::temp_directory_path() / ("zuno-endless-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::ofstream(scratch / "in.txt") << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (scratch / "in.txt").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{toolPath().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ToolOutcome outcome;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream err(scratch / "err.txt");
    outcome.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    fs::remove_all(scratch);
    return outcome;
}

// Sends `head` once, then `line` over and over until the client goes or the server stops.
void serveEndless(zuno::test::LoopbackServer& server, const std::string& path, std::string head, std::string line,
                  std::string contentType) {
    server.get(path, [&server, head, line, contentType](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(contentType, [&server, head, line](std::size_t offset, httplib::DataSink& sink) {
            std::string piece = offset == 0 ? head : "";
            while (piece.size() < 64 * 1024) piece += line;
            return !server.stopping() && sink.write(piece.data(), piece.size());
        });
    });
}

void report(benchmark::State& state, const char* what, const ToolOutcome& outcome) {
    state.SetIterationTime(outcome.seconds);
    state.counters["peak_rss_MB"] = outcome.peakMegabytes;
    state.counters["exit_status"] = outcome.status;
    std::fprintf(stderr, "%s: status %d, peak %.0f MB, %.1f s, said: %s", what, outcome.status,
                 outcome.peakMegabytes, outcome.seconds, outcome.err.empty() ? "(nothing)\n" : outcome.err.c_str());
}

void importXtreamEndless(benchmark::State& state) {
    zuno::test::LoopbackServer server;
    server.get("/player_api.php", [&server](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_param("action")) {
            response.set_content(R"({"user_info":{"auth":1,"status":"Active"}})", "application/json");
            return;
        }
        response.set_chunked_content_provider("application/json", [&server](std::size_t offset, httplib::DataSink& sink) {
            std::string piece = offset == 0 ? "[" : "";
            while (piece.size() < 64 * 1024) piece += R"({"stream_id":1,"name":"Endless","category_id":"1"},)";
            return !server.stopping() && sink.write(piece.data(), piece.size());
        });
    });
    for (auto _ : state) report(state, "import --xtream", runTool({"import", "--xtream", server.baseUrl(), "user"}, "secret\n"));
}

void probeEndlessText(benchmark::State& state) {
    static const char* const kinds[][3] = {
        {"/playlist", "#EXTM3U\n", "#EXTINF:-1,Channel\nhttp://127.0.0.1:1/live/1.ts\n"},
        {"/subtitles", "", "1\n00:00:01,000 --> 00:00:02,000\nA line\n\n"},
        {"/text", "", "lorem ipsum dolor sit amet\n"},
    };
    const auto& kind = kinds[state.range(0)];
    state.SetLabel(kind[0] + 1);
    zuno::test::LoopbackServer server;
    serveEndless(server, kind[0], kind[1], kind[2], "text/plain");
    for (auto _ : state) report(state, kind[0], runTool({"probe", server.url(kind[0])}, ""));
}

BENCHMARK(importXtreamEndless)->Name("import_xtream_endless")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(probeEndlessText)->Name("probe_endless_text")->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
