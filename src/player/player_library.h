#pragma once

// The boundary between the application code and libzuno-player.so, the library that holds the
// video engine and its views (and through them libmpv and its codecs, whose symbols cost the
// dynamic loader tens of milliseconds). The application loads it after its first frame. The
// entry point has C linkage so that it can be looked up by name.

namespace zuno {

class PlaybackEngine;

inline constexpr const char* playerLibraryName = "libzuno-player.so";
inline constexpr const char* playerEntryName = "zunoPlayerEngine";

// Raised whenever the boundary changes (the engine's or the views' interface, SessionOptions), so
// that a library left over from another build is refused instead of called.
inline constexpr int playerInterfaceVersion = 1;

// A new engine, owned by the caller, or null when `interfaceVersion` is not the library's own.
// Called on the main loop: making the engine sets the process's numeric locale.
extern "C" {
using PlayerEntry = PlaybackEngine*(int interfaceVersion);
}

}  // namespace zuno
