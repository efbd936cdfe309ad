/*
 * Turns the language codes found in streams into a form for comparing and a name for showing. Both
 * public functions first drop undetermined codes, then pass the leading part through shortCode,
 * which lower-cases it and looks it up in a fixed table. They differ in the rest:
 * normalizeLanguage keeps the later parts, while languageName ignores them unless it falls back to
 * the whole code.
 */
#include "player/track_language.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zuno {

namespace {

// Bibliographic and terminology ISO 639-2 codes with their ISO 639-1 form.
constexpr std::array<std::pair<std::string_view, std::string_view>, 61> threeToTwo{{
    {"alb", "sq"}, {"ara", "ar"}, {"ben", "bn"}, {"bos", "bs"}, {"bul", "bg"}, {"cat", "ca"}, {"ces", "cs"},
    {"chi", "zh"}, {"cze", "cs"}, {"dan", "da"}, {"deu", "de"}, {"dut", "nl"}, {"ell", "el"}, {"eng", "en"},
    {"est", "et"}, {"fas", "fa"}, {"fin", "fi"}, {"fra", "fr"}, {"fre", "fr"}, {"ger", "de"}, {"gre", "el"},
    {"heb", "he"}, {"hin", "hi"}, {"hrv", "hr"}, {"hun", "hu"}, {"ind", "id"}, {"ita", "it"}, {"jpn", "ja"},
    {"kor", "ko"}, {"kur", "ku"}, {"lav", "lv"}, {"lit", "lt"}, {"mac", "mk"}, {"may", "ms"}, {"mkd", "mk"},
    {"msa", "ms"}, {"nld", "nl"}, {"nob", "nb"}, {"nor", "no"}, {"pan", "pa"}, {"per", "fa"}, {"pol", "pl"},
    {"por", "pt"}, {"ron", "ro"}, {"rum", "ro"}, {"rus", "ru"}, {"slk", "sk"}, {"slo", "sk"}, {"slv", "sl"},
    {"spa", "es"}, {"sqi", "sq"}, {"srp", "sr"}, {"swe", "sv"}, {"tam", "ta"}, {"tel", "te"}, {"tha", "th"},
    {"tur", "tr"}, {"ukr", "uk"}, {"urd", "ur"}, {"vie", "vi"}, {"zho", "zh"},
}};

// Changes A to Z only, independent of the locale; other bytes pass through as they are.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The lower-cased code in its two-letter form when the table knows it.
std::string shortCode(std::string_view code) {
    auto lower = asciiLower(code);
    // The binary search relies on the table being sorted by its three-letter codes; an entry added
    // out of order could be missed.
    auto found = std::lower_bound(threeToTwo.begin(), threeToTwo.end(), lower,
                                  [](const auto& entry, const std::string& key) { return entry.first < key; });
    if (found != threeToTwo.end() && found->first == lower) return std::string(found->second);
    return lower;
}

// The comparison is case-sensitive, so "Und" counts as a real code.
bool undetermined(std::optional<std::string_view> code) { return !code || code->empty() || *code == "und"; }

}  // namespace

std::optional<std::string> normalizeLanguage(std::optional<std::string_view> code) {
    if (undetermined(code)) return std::nullopt;
    auto split = code->find_first_of("-_");
    std::string result = shortCode(code->substr(0, split));
    // For pt_BR, split is 2 and no later separator exists, so "-BR" is appended and the loop ends.
    // A trailing separator adds an empty part: "en_" becomes "en-".
    while (split != std::string_view::npos) {
        auto next = code->find_first_of("-_", split + 1);
        result += '-';
        result += code->substr(split + 1, next == std::string_view::npos ? std::string_view::npos : next - split - 1);
        split = next;
    }
    return result;
}

std::optional<std::string> languageName(std::optional<std::string_view> code, const LanguageNameTable& names) {
    if (undetermined(code)) return std::nullopt;
    // Only "-" splits here, so pt_BR is looked up whole as "pt_br". An empty names function is not
    // called, as that would throw; the code itself is returned instead.
    auto name = names ? names(shortCode(code->substr(0, code->find('-')))) : std::nullopt;
    if (name) return name;
    return std::string(*code);
}

}  // namespace zuno
