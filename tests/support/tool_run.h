#pragma once

// Runs the command-line tool the way a user does, for the tests of its sub-commands.

#include <filesystem>
#include <string>
#include <vector>

namespace zuno::test {

struct ToolRun {
    int status = -1;  // exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// Runs `tool` with `args` (no shell in between) and collects its exit status and output.
ToolRun runTool(const std::filesystem::path& tool, const std::vector<std::string>& args);

}  // namespace zuno::test
