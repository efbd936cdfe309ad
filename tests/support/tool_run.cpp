#include "support/tool_run.h"

#include <sys/wait.h>

#include <glib.h>

namespace zuno::test {

ToolRun runTool(const std::filesystem::path& tool, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = tool.string();
    argv.push_back(program.data());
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
    if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
    return run;
}

}  // namespace zuno::test
