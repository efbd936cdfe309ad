#pragma once

// UTF-8 text helpers. Text is UTF-8 std::string everywhere; where a rule counts, compares or
// hashes UTF-16 code units (name lengths, hash codes, case-insensitive order), it goes through
// the UTF-16 functions here rather than counting bytes. Malformed UTF-8 is never fatal: each
// malformed sequence reads as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuno::text {

// ASCII character tests and case: byte-level, locale-independent, false for every byte of a
// multi-byte character.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The ASCII part of ECMAScript white space and line terminators: tab, LF, VT, FF, CR, space.
constexpr bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
// Only ASCII letters change; every other byte stays.
std::string asciiLower(std::string_view text);
// Whether `text` with its ASCII letters in lower case equals `lower` (already in lower case).
constexpr bool equalsAsciiLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != lower[i]) return false;
    }
    return true;
}
// No byte above 0x7F. Checks eight bytes at a time: provider texts are long and mostly ASCII.
bool isAscii(std::string_view text);
// Whether a byte below 0x20 or the byte 0x7F (an ASCII control character) occurs; eight bytes
// at a time.
bool hasControlByte(std::string_view text);

// ECMAScript white space and line terminators (what trim() removes and \s matches).
bool isWhiteSpace(char32_t c);
// The length in bytes of the white-space character that starts at byte `at`, or 0 (also at or
// past the end, and for malformed UTF-8).
std::size_t whiteSpaceAt(std::string_view text, std::size_t at);

// UTF-8 → UTF-16 code units, malformed sequences replaced by U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// UTF-16 → UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);
// Number of UTF-16 code units of the text: text lengths are counted in these everywhere (one
// per character, two beyond U+FFFF; one per malformed sequence, which reads as U+FFFD).
std::size_t utf16Length(std::string_view utf8);
// The longest prefix of at most `units` UTF-16 code units (what "cut to N characters" means);
// a character that would straddle the limit is left out rather than split in half.
std::string_view utf16Prefix(std::string_view utf8, std::size_t units);

// The text with every malformed UTF-8 sequence replaced by U+FFFD (valid text is unchanged).
// Valid stretches are copied whole; only the broken sequences are decoded.
std::string sanitizeUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);
// The same result as sanitizeUtf8, decoding every character one by one: the plain form that the
// fast paths are checked against (in tests and the fuzz target). Not for bulk text.
std::string sanitizeUtf8PerCharacter(std::string_view bytes);

// Decodes UTF-8 that arrives in pieces: a character split across two pieces decodes whole,
// malformed bytes become U+FFFD. feed() returns the complete characters seen so far; a valid
// piece costs one vector validity check and one copy (none through feedView).
class Utf8StreamDecoder {
public:
    std::string feed(std::string_view piece);
    // The same as feed() without a copy where it can: a view of the piece itself when it is valid
    // (up to a character cut short at its end), else of the decoder's own buffer. Valid until the
    // next call.
    std::string_view feedView(std::string_view piece);
    // Whatever is left at the end (an incomplete character becomes U+FFFD).
    std::string finish();

private:
    std::string pending_;  // a valid prefix of one character, at most three bytes
    std::string decoded_;  // what feedView() returned when it could not return the piece
};

// Unicode case mapping (full mapping, locale-independent).
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);

// Trims Unicode white space (as JavaScript's trim does) from both ends / one end.
std::string_view trim(std::string_view text);
std::string_view trimLeft(std::string_view text);
std::string_view trimRight(std::string_view text);
bool isBlank(std::string_view text);

// Unicode normalisation forms.
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

// Code-unit comparison of two UTF-16 texts (negative, zero, positive).
int compareUtf16(std::string_view a, std::string_view b);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

}  // namespace zuno::text
