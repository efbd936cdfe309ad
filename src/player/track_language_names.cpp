#include "player/track_language_names.h"

#include "ui/strings/strings.h"

namespace zuno {

LanguageNameTable currentTrackLanguageNames() {
    // The table is read when a name is asked for, so a language switch shows at once.
    return [](std::string_view code) -> std::optional<std::string> {
        const auto& names = currentStrings().trackLanguageNames;
        auto found = names.find(code);
        if (found == names.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace zuno
