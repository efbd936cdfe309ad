/*
 * Starts a program through GLib, collects both of its output streams and turns the wait status
 * into an exit status. One overload leaves the waiting to GLib; the other handles the pipes
 * itself, so that input can be produced while the program is running. In both, a failed start
 * returns the default result with status -1.
 */
#include "support/tool_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <glib.h>

namespace zuno::test {

ToolRun runTool(const std::filesystem::path& tool, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = tool.string();
    argv.push_back(program.data());
    // argv needs writable pointers, so it points into these copies, which must stay alive and
    // unchanged until the spawn call.
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    ToolRun run;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint waitStatus = 0;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                      &waitStatus, nullptr)) {
        return run;
    }
    run.out = out != nullptr ? out : "";
    run.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    // A tool killed by a signal has no exit status and keeps -1.
    if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
    return run;
}

namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

}  // namespace

ToolRun runTool(const std::filesystem::path& tool, const std::vector<std::string>& args,
                std::function<std::string()> input) {
    std::vector<char*> argv;
    std::string program = tool.string();
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    ToolRun run;
    GPid pid = 0;
    gint in = -1;
    gint out = -1;
    gint err = -1;
    // Without this flag GLib would reap the child itself, and the waitpid() below could not get
    // its status.
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &in,
                                  &out, &err, nullptr)) {
        return run;
    }
    // A tool that ends before reading its input must not take the test down with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // Input and both outputs move at the same time: if one waited for another, a full pipe could
    // block the tool and this function for good. input() must return even when the tool has
    // already ended, because the writer is joined below.
    std::thread writer([in, input = std::move(input)] {
        const std::string text = input();
        std::size_t written = 0;
        while (written < text.size()) {
            ssize_t put = write(in, text.data() + written, text.size() - written);
            if (put <= 0) break;
            written += static_cast<std::size_t>(put);
        }
        // Closing gives the tool its end of input.
        close(in);
    });
    std::string errors;
    std::thread errorReader([err, &errors] { errors = readAll(err); });
    run.out = readAll(out);
    // Only after this join may `errors` be read.
    errorReader.join();
    writer.join();
    run.err = errors;
    int waitStatus = 0;
    if (waitpid(pid, &waitStatus, 0) == pid && WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
    g_spawn_close_pid(pid);
    return run;
}

}  // namespace zuno::test
