#pragma once

// The five button kinds (their colours come from the theme) and the three button sizes.

#include <string_view>

namespace zuno {

enum class ButtonKind { primary, secondary, ghost, glass, destructive };
enum class ButtonSize { small, normal, large };

std::string_view name(ButtonKind kind);

}  // namespace zuno
