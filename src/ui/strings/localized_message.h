#pragma once

// Error texts arrive from the data layer in English (it cannot reach the string tables, which
// sit above it); the interface shows them in the current language through this one mapping.

#include <string>
#include <string_view>

namespace zuno {

// `message` in the current language when it is one of the English texts of the string table
// that the data layer raises (err... entries, the parameterised ones included, with their
// numbers carried over, and sync's pairing and availability notices);
// any other text comes back unchanged.
std::string localizeMessage(std::string_view message);

}  // namespace zuno
