#pragma once

// The codes of the nine interface languages, in the order of the language picker, and the
// reader of a stored or synchronised language setting. Here, below the interface, because
// per-profile settings read them too.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zuno {

inline constexpr std::array<std::string_view, 9> languageCodes{"en", "ar", "de", "fr", "es", "it", "pt", "ru", "el"};

// The value itself when it is one of the nine codes, otherwise none.
inline std::optional<std::string> parseLanguage(std::string_view value) {
    for (const std::string_view code : languageCodes) {
        if (code == value) return std::string(code);
    }
    return std::nullopt;
}

}  // namespace zuno
