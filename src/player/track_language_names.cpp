#include "player/track_language_names.h"

namespace zuno {

LanguageNameTable currentTrackLanguageNames() {
    // Until the interface string tables carry the names, every code shows as itself.
    return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

}  // namespace zuno
