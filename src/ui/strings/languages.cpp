/*
 * Matches language codes and locale names against one constant table. Each lookup ends in
 * findLanguage: parseLanguage and languageInfo pass the caller's code unchanged, while
 * languageFromLocales first reduces a locale to its subtag. The device's locales are cached on the
 * first call, so that call has to come before LANGUAGE is changed.
 */
#include "ui/strings/languages.h"

#include <algorithm>
#include <array>

#include <glib.h>

namespace zuno {

namespace {

constexpr std::array<LanguageInfo, 9> languages{{
    {"en", "English", false},
    {"ar", "العربية", true},
    {"de", "Deutsch", false},
    {"fr", "Français", false},
    {"es", "Español", false},
    {"it", "Italiano", false},
    {"pt", "Português", false},
    {"ru", "Русский", false},
    {"el", "Ελληνικά", false},
}};

// Deprecated language subtags and their replacements (the registered language aliases).
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> deprecatedLanguages{{
    {"in", "id"},
    {"iw", "he"},
    {"ji", "yi"},
    {"jw", "jv"},
    {"mo", "ro"},
    {"sh", "sr"},
}};

// The comparison is exact, so "DE" and "de-AT" give null. The pointer leads into the constant
// table and stays valid.
const LanguageInfo* findLanguage(std::string_view code) {
    auto found = std::find_if(languages.begin(), languages.end(), [&](const LanguageInfo& language) {
        return language.code == code;
    });
    return found == languages.end() ? nullptr : &*found;
}

// The language subtag of a locale name: up to the first "_", "-", "." or "@", lower-cased (ASCII),
// with a deprecated subtag replaced.
std::string languageSubtag(std::string_view locale) {
    // With no separator the whole name is kept: "de_AT.UTF-8" gives "de", and "C" ends as "c",
    // which is no supported code.
    std::string subtag(locale.substr(0, locale.find_first_of("_-.@")));
    for (char& c : subtag) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Runs after lower-casing, as the aliases are lower case: "IW_IL" becomes "iw", then "he".
    for (const auto& [old, current] : deprecatedLanguages) {
        if (subtag == old) return std::string(current);
    }
    return subtag;
}

}  // namespace

std::span<const LanguageInfo> supportedLanguages() { return languages; }

std::optional<std::string> parseLanguage(std::string_view value) {
    if (findLanguage(value) == nullptr) return std::nullopt;
    return std::string(value);
}

const LanguageInfo& languageInfo(std::string_view code) {
    const LanguageInfo* language = findLanguage(code);
    // The fallback is the first entry, so English has to stay at the front of the table.
    return language != nullptr ? *language : languages.front();
}

std::string languageFromLocales(std::span<const std::string> locales) {
    // The caller's order decides, not the table's: "nl_NL", "pt-BR", "de" gives "pt".
    for (const std::string& locale : locales) {
        std::string code = languageSubtag(locale);
        if (findLanguage(code) != nullptr) return code;
    }
    return "en";
}

const std::vector<std::string>& deviceLocales() {
    static const std::vector<std::string> locales = [] {
        std::vector<std::string> names;
        // The names are copied because the null-terminated array belongs to GLib.
        for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) names.emplace_back(*name);
        return names;
    }();
    return locales;
}

std::string deviceLanguage() { return languageFromLocales(deviceLocales()); }

}  // namespace zuno
