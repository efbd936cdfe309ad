// zuno-tool probe, as the tool runs it: loads libzuno-probe.so (found through the tool's run
// path, lib/ beside it) and hands it the arguments.

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "probe_library.h"

namespace zuno::tool {

int runProbe(const std::vector<std::string>& args) {
    void* library = dlopen(probeLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "The playback engine could not be loaded: %s\n", dlerror());
        return 2;
    }
    auto* entry = reinterpret_cast<ProbeEntry*>(dlsym(library, probeEntryName));
    if (entry == nullptr) {
        std::fprintf(stderr, "The playback engine could not be loaded: %s\n", dlerror());
        return 2;
    }
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    // The library stays loaded until the process ends: the engine's threads may outlive the call.
    return entry(static_cast<int>(argv.size()), argv.data());
}

}  // namespace zuno::tool
