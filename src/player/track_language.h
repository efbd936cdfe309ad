#pragma once

// The two forms of an audio or subtitle track's language code: one comparable form for matching
// the user's preferred languages against the tracks, and a readable name for the track menus.
// Streams write the code in whatever form their muxer chose (en, eng, ger, ENG, pt_BR, und).
// Pure functions.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zuno {

// None for none, "" and "und"; otherwise the first part (split at "-" and "_") lower-cased and
// turned into its two-letter form when it is a known three-letter code, joined with the other
// parts, unchanged, by "-". ENG → en, pt_BR → pt-BR, Und → und.
std::optional<std::string> normalizeLanguage(std::optional<std::string_view> code);

// Looks up the display name of a two-letter code in an interface language's table.
using LanguageNameTable = std::function<std::optional<std::string>(std::string_view twoLetterCode)>;

// None for none, "" and "und"; otherwise the name of the part before the first "-" (lower-cased,
// three-letter codes mapped to two letters) in `names`, or the given code unchanged when the
// table has no name for it. ger → German, en-US → English, pt_BR → pt_BR.
std::optional<std::string> languageName(std::optional<std::string_view> code, const LanguageNameTable& names);

}  // namespace zuno
