#pragma once

// Runs the command-line tool the way a user does, for the tests of its sub-commands.

#include <filesystem>
#include <functional>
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
// The same with standard input: `input` runs on a thread of its own once the tool has started
// (it may wait for something the tool causes, such as a mailed code) and what it returns is
// written to the tool's standard input, which is then closed.
ToolRun runTool(const std::filesystem::path& tool, const std::vector<std::string>& args,
                std::function<std::string()> input);

}  // namespace zuno::test
