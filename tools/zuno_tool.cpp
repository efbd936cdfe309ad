// zuno-tool: a command-line companion that runs ZUNO's real parsers on a source and prints
// what they make of it, for diagnosing a user's playlist or a saved provider answer.

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"

namespace {

int usage() {
    std::fputs(
        "usage: zuno-tool m3u <file-or-url>\n"
        "       zuno-tool xtream-file <action> <file>\n"
        "       zuno-tool import <m3u-file-or-url> [--data-dir DIR] [--keep]\n"
        "       zuno-tool import --xtream <server-url> <user> [--data-dir DIR] [--keep]\n"
        "       zuno-tool sync <sign-in|unlock|status|push|pull|pair-approve> --data-dir DIR ...\n"
        "       zuno-tool xmltv <file-or-url> [--now <ms>]\n"
#ifdef ZUNO_TOOL_PROBE
        "       zuno-tool probe <file-or-url> [--play-seconds N]\n"
#endif
        ,
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "m3u") return zuno::tool::runM3u(args);
        if (command == "xtream-file") return zuno::tool::runXtreamFile(args);
        if (command == "import") return zuno::tool::runImport(args);
        if (command == "sync") return zuno::tool::runSync(args);
        if (command == "xmltv") return zuno::tool::runXmlTv(args);
#ifdef ZUNO_TOOL_PROBE
        if (command == "probe") return zuno::tool::runProbe(args);
#endif
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return usage();
}
