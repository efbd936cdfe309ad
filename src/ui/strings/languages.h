#pragma once

// The nine interface languages and how the device's and the profile's choices map onto them.
// Pure apart from deviceLanguage(), which reads the process's locale settings through GLib.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuno {

struct LanguageInfo {
    std::string_view code;
    std::string_view nativeName;
    bool rightToLeft = false;

    bool operator==(const LanguageInfo&) const = default;
};

// The supported languages in their fixed order (English first): the order of the language
// picker and of the locales the interface declares.
std::span<const LanguageInfo> supportedLanguages();

// `value` itself when it is exactly one of the nine codes, otherwise none. For stored and
// synchronised language settings.
std::optional<std::string> parseLanguage(std::string_view value);

// The LanguageInfo of `code`, or English's when the code is not one of the nine.
const LanguageInfo& languageInfo(std::string_view code);

// The first of `locales` (in preference order, POSIX or BCP 47 forms such as "de_AT.UTF-8",
// "pt-BR", "C") whose language subtag, after replacing a deprecated subtag by its current one
// ("iw" -> "he", "in" -> "id", ...) and lower-casing, is one of the nine codes; "en" when none is.
std::string languageFromLocales(std::span<const std::string> locales);

// The device's preferred locales, in order, as the process saw them the first time this was
// called (GLib's language names from LANGUAGE, LC_ALL, LC_MESSAGES and LANG). Taken once, so that
// switching the interface language later cannot change what counts as the device's language.
const std::vector<std::string>& deviceLocales();

// languageFromLocales(deviceLocales()).
std::string deviceLanguage();

}  // namespace zuno
