#pragma once

// The service's diagnostics: one line per call on standard error, written whole, so lines of
// different threads never interleave.

#include <string_view>

namespace zuno::server {

void logLine(std::string_view line);

}  // namespace zuno::server
