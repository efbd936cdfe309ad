#pragma once

// Tone: the icon and colour of messages and notices (neutral, error, warning).

#include <cstdint>

#include "ui/theme/icons.h"

namespace zuno {

enum class Tone { neutral, error, warning };

IconName toneIcon(Tone tone);
std::uint32_t toneColor(Tone tone);

}  // namespace zuno
