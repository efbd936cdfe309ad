#pragma once

// The sub-commands of zuno-tool. Each takes the arguments after its own name and returns the
// process exit status (0 success, 2 unreadable input or a rejected document).

#include <string>
#include <vector>

namespace zuno::tool {

int runM3u(const std::vector<std::string>& args);
int runXtreamFile(const std::vector<std::string>& args);
int runImport(const std::vector<std::string>& args);
int runSync(const std::vector<std::string>& args);
int runXmlTv(const std::vector<std::string>& args);
// Only in builds with the playback engine (not the sanitizer build).
int runProbe(const std::vector<std::string>& args);

}  // namespace zuno::tool
