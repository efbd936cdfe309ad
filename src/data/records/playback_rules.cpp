#include "data/records/playback_rules.h"

namespace zuno {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ^[A-Za-z]{2,8}(?:-[A-Za-z0-9]{1,8})*$ without a regex engine.
bool isLanguageTag(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isLetter(text[i])) ++i;
    if (i < 2 || i > 8) return false;
    while (i < text.size()) {
        if (text[i] != '-') return false;
        const std::size_t start = ++i;
        while (i < text.size() && (isLetter(text[i]) || isDigit(text[i]))) ++i;
        if (i - start < 1 || i - start > 8) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> PlaybackRules::language(std::optional<std::string_view> text) {
    if (!text || text->empty() || *text == "und" || !isLanguageTag(*text)) return std::nullopt;
    return std::string(*text);
}

}  // namespace zuno
