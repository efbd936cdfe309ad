#pragma once

// The program's application id: the GTK application's name, the desktop entry's and the
// folder of its data and cache directories. Header-only, for every layer.

namespace zuno {

inline constexpr const char* applicationId = "com.morvane.apps.zuno";

}  // namespace zuno
