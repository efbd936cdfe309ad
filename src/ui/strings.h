#pragma once

// The interface texts in the current language. Screens read every text they show from here,
// so that the language tables can replace the English texts without touching the screens.

#include <string>

namespace zuno {

struct Strings {
    std::string storageFailed;
};

// The table in use (English until the language tables exist).
const Strings& currentStrings();

}  // namespace zuno
