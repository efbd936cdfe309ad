#pragma once

// The boundary between zuno-tool and libzuno-probe.so, the library that holds the probe command
// and the playback engine. Only `zuno-tool probe` loads it (and with it libmpv and its codecs,
// whose symbols cost the dynamic loader about 100 ms), so every other command starts without
// them. The entry point has C linkage so that it can be looked up by name.

namespace zuno::tool {

inline constexpr const char* probeLibraryName = "libzuno-probe.so";
inline constexpr const char* probeEntryName = "zunoToolProbe";

// The arguments after "probe"; returns the exit status, as the other commands do.
extern "C" {
using ProbeEntry = int(int argc, const char* const* argv);
}

}  // namespace zuno::tool
