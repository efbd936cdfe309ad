#include "base/text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <glib.h>
#include <simdjson.h>

namespace zuno::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

enum class Step { Char, Malformed, Truncated };

struct Decoded {
    char32_t codePoint;
    std::size_t length;  // bytes taken: the whole character, or the maximal malformed subpart
    Step step;
};

// Decodes the character at p (n >= 1 bytes available). A malformed sequence covers its maximal
// subpart: the longest prefix that could still have started a valid character, at least one
// byte. Truncated means all n bytes are such a prefix and more bytes could complete it.
Decoded decodeAt(const unsigned char* p, std::size_t n) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return {lead, 1, Step::Char};
    std::size_t need;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {kReplacement, 1, Step::Malformed};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= n) return {kReplacement, i, Step::Truncated};
        const unsigned char byte = p[i];
        if (byte < low || byte > high) return {kReplacement, i, Step::Malformed};
        value = (value << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {value, need + 1, Step::Char};
}

// Calls sink(codePoint, bytes) for each character, bytes being the character's own bytes, or
// empty for a malformed sequence read as U+FFFD. Unless `final`, a truncated character at the
// end is left alone; returns the number of bytes consumed.
template <class Sink>
std::size_t decode(std::string_view bytes, bool final, Sink&& sink) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const Decoded d = decodeAt(data + i, size - i);
        if (d.step == Step::Truncated && !final) return i;
        if (d.step == Step::Char) {
            sink(d.codePoint, bytes.substr(i, d.length));
        } else {
            sink(kReplacement, std::string_view{});
        }
        i += d.length;
    }
    return i;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Length of the longest prefix of `bytes` made of whole well-formed characters (no overlong
// forms, surrogates or values above U+10FFFF), eight ASCII bytes at a time. It stops at the
// first broken character, so repairing a text costs one pass whatever is broken in it.
std::size_t validPrefixLength(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const Decoded d = decodeAt(p + i, size - i);
        if (d.step != Step::Char) return i;
        i += d.length;
    }
    return i;
}

// Below this, texts are checked byte by byte: the vector check does not pay for itself.
constexpr std::size_t kVectorCheckBytes = 64;

// Whether the whole text is well-formed: long texts with simdjson's vector check (several bytes
// per cycle), short ones byte by byte.
bool isWellFormed(std::string_view bytes) {
    if (bytes.size() < kVectorCheckBytes) return validPrefixLength(bytes) == bytes.size();
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

// Where the text's last character starts when it is cut short (a lead byte among the last three
// bytes that announces more bytes than follow it); otherwise the size. What comes before is made
// of whole characters if the text is valid.
std::size_t wholeCharactersLength(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if (byte < 0x80) return size;
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? size - back : size;
        }
    }
    return size;
}

// Appends the text to `out` with each malformed sequence replaced by U+FFFD, and returns the
// number of bytes consumed: all of them when `final`; otherwise a character cut short at the end
// is left for the next piece to complete. Nearly every piece is valid up to such a character:
// one vector check and one copy. Otherwise valid stretches are still copied whole, and only
// where one ends is a character decoded.
std::size_t decodeInto(std::string& out, std::string_view bytes, bool final) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    const std::size_t whole = wholeCharactersLength(bytes);
    if (isWellFormed(bytes.substr(0, whole))) {
        out.append(bytes.data(), whole);
        i = whole;
    }
    while (i < size) {
        const std::size_t valid = validPrefixLength(bytes.substr(i));
        out.append(bytes.data() + i, valid);
        i += valid;
        if (i == size) break;
        // A valid stretch ends here, so this character is malformed or cut short.
        const Decoded d = decodeAt(data + i, size - i);
        if (d.step == Step::Truncated && !final) return i;
        out.append(kReplacementUtf8);
        i += d.length;
    }
    return i;
}

std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    decode(utf8, true, [&out](char32_t c, std::string_view) { out.push_back(c); });
    return out;
}

// Length of the white-space character that ends `text`, or 0. Only valid sequences count.
std::size_t trailingSpaceLength(std::string_view text) {
    const std::size_t size = text.size();
    if (size > 0 && static_cast<unsigned char>(text.back()) < 0x80) return isAsciiSpace(text.back()) ? 1 : 0;
    const std::size_t maxBack = size < 3 ? size : 3;
    for (std::size_t length = 1; length <= maxBack; ++length) {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data() + size - length);
        const Decoded d = decodeAt(p, length);
        if (d.step == Step::Char && d.length == length) return isWhiteSpace(d.codePoint) ? length : 0;
    }
    return 0;
}

std::size_t leadingSpaceLength(std::string_view text) {
    if (text.empty()) return 0;
    if (static_cast<unsigned char>(text.front()) < 0x80) return isAsciiSpace(text.front()) ? 1 : 0;
    const Decoded d = decodeAt(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return d.step == Step::Char && isWhiteSpace(d.codePoint) ? d.length : 0;
}

bool isCased(char32_t c) {
    switch (g_unichar_type(c)) {
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
        return true;
    default:
        return false;
    }
}

bool isCaseIgnorable(char32_t c) {
    switch (c) {
    case 0x27: case 0x2E: case 0x3A: case 0xAD: case 0xB7: case 0x2018: case 0x2019: case 0x2024:
    case 0xFE52: case 0xFF07: case 0xFF0E:
        return true;
    default:
        break;
    }
    switch (g_unichar_type(c)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_FORMAT:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_MODIFIER_SYMBOL:
        return true;
    default:
        return false;
    }
}

// Capital sigma lowers to the final form at the end of a word: after a cased letter and not
// before one, looking past case-ignorable characters on both sides.
bool isFinalSigma(const std::u32string& text, std::size_t at) {
    std::size_t before = at;
    bool casedBefore = false;
    while (before > 0) {
        const char32_t c = text[--before];
        if (isCaseIgnorable(c)) continue;
        casedBefore = isCased(c);
        break;
    }
    if (!casedBefore) return false;
    for (std::size_t after = at + 1; after < text.size(); ++after) {
        if (isCaseIgnorable(text[after])) continue;
        return !isCased(text[after]);
    }
    return true;
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Yields the UTF-16 code units of UTF-8 text one at a time, without building the string.
class Utf16Units {
public:
    explicit Utf16Units(std::string_view utf8) : bytes_(utf8) {}

    // The next unit, or -1 at the end.
    std::int32_t next() {
        if (pendingLow_ != 0) {
            const std::int32_t unit = pendingLow_;
            pendingLow_ = 0;
            return unit;
        }
        if (offset_ >= bytes_.size()) return -1;
        const Decoded d = decodeAt(reinterpret_cast<const unsigned char*>(bytes_.data() + offset_),
                                   bytes_.size() - offset_);
        offset_ += d.length;
        char32_t c = d.codePoint;
        if (c < 0x10000) return static_cast<std::int32_t>(c);
        c -= 0x10000;
        pendingLow_ = static_cast<std::int32_t>(0xDC00 + (c & 0x3FF));
        return static_cast<std::int32_t>(0xD800 + (c >> 10));
    }

private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
    std::int32_t pendingLow_ = 0;
};

// Runs a GLib normalisation over valid UTF-8. GLib stops at NUL, which is a starter that never
// combines, so each NUL-free stretch is normalised on its own.
std::string normalize(std::string_view text, GNormalizeMode mode) {
    if (isAscii(text)) return std::string(text);
    const std::string valid = sanitizeUtf8(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t start = 0;
    while (start <= valid.size()) {
        std::size_t end = valid.find('\0', start);
        if (end == std::string::npos) end = valid.size();
        if (end > start) {
            gchar* normalized = g_utf8_normalize(valid.data() + start, static_cast<gssize>(end - start), mode);
            if (normalized != nullptr) {
                out.append(normalized);
                g_free(normalized);
            } else {
                out.append(valid, start, end - start);
            }
        }
        if (end == valid.size()) break;
        out.push_back('\0');
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

bool isAscii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

bool hasControlByte(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t below = (word - ones * 0x20) & ~word & highs;
        const std::uint64_t del = word ^ (ones * 0x7F);
        const std::uint64_t equal = (del - ones) & ~del & highs;
        if (below | equal) return true;
    }
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

bool isWhiteSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::size_t whiteSpaceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const char first = text[at];
    if (static_cast<unsigned char>(first) < 0x80) return isAsciiSpace(first) ? 1 : 0;
    const Decoded d = decodeAt(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at);
    return d.step == Step::Char && isWhiteSpace(d.codePoint) ? d.length : 0;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    decode(utf8, true, [&out](char32_t c, std::string_view) { appendUtf16(out, c); });
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8) {
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t units = 0;
    std::size_t offset = 0;
    while (offset < utf8.size()) {
        // Runs of ASCII, the bulk of most texts, eight bytes at a time.
        std::uint64_t word;
        if (offset + 8 <= utf8.size() && (std::memcpy(&word, data + offset, 8), (word & 0x8080808080808080ULL) == 0)) {
            units += 8;
            offset += 8;
            continue;
        }
        const Decoded d = decodeAt(data + offset, utf8.size() - offset);
        units += d.step == Step::Char && d.codePoint >= 0x10000 ? 2 : 1;
        offset += d.length;
    }
    return units;
}

std::string_view utf16Prefix(std::string_view utf8, std::size_t units) {
    if (utf8.size() <= units) return utf8;  // never more code units than bytes
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t offset = 0;
    std::size_t used = 0;
    while (offset < utf8.size() && used < units) {
        if (data[offset] < 0x80) {  // one unit, no decoding
            ++used;
            ++offset;
            continue;
        }
        const Decoded d = decodeAt(data + offset, utf8.size() - offset);
        used += d.codePoint >= 0x10000 ? 2 : 1;
        if (used > units) break;
        offset += d.length;
    }
    return utf8.substr(0, offset);
}

std::string sanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    decodeInto(out, bytes, true);
    return out;
}

bool isValidUtf8(std::string_view text) {
    return isWellFormed(text);
}

std::string sanitizeUtf8PerCharacter(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    decode(bytes, true, [&out](char32_t c, std::string_view own) {
        if (own.empty()) {
            appendUtf8(out, c);
        } else {
            out.append(own);
        }
    });
    return out;
}

std::string_view Utf8StreamDecoder::feedView(std::string_view piece) {
    if (pending_.empty()) {
        // The common case: valid text, perhaps with a character cut short at the end, which is
        // held back if it can still complete.
        const std::size_t whole = wholeCharactersLength(piece);
        const std::string_view tail = piece.substr(whole);
        if (isWellFormed(piece.substr(0, whole)) &&
            (tail.empty() ||
             decodeAt(reinterpret_cast<const unsigned char*>(tail.data()), tail.size()).step == Step::Truncated)) {
            pending_.assign(tail);
            return piece.substr(0, whole);
        }
    }
    decoded_.clear();
    if (!pending_.empty()) {
        // Complete (or reject) the held-back character with the first bytes of this piece; the
        // held bytes are a valid prefix, so whatever is decoded covers all of them.
        std::string joined = pending_;
        joined.append(piece.substr(0, 4 - pending_.size()));
        const std::size_t held = pending_.size();
        const Decoded d = decodeAt(reinterpret_cast<const unsigned char*>(joined.data()), joined.size());
        if (d.step == Step::Truncated) {
            pending_ = std::move(joined);
            return decoded_;
        }
        if (d.step == Step::Char) {
            decoded_.append(joined, 0, d.length);
        } else {
            decoded_.append(kReplacementUtf8);
        }
        pending_.clear();
        piece.remove_prefix(d.length - held);
    }
    const std::size_t consumed = decodeInto(decoded_, piece, false);
    pending_.assign(piece.substr(consumed));
    return decoded_;
}

std::string Utf8StreamDecoder::feed(std::string_view piece) {
    return std::string(feedView(piece));
}

std::string Utf8StreamDecoder::finish() {
    std::string out;
    decodeInto(out, pending_, true);
    pending_.clear();
    return out;
}

// Case mapping works character by character so that the result does not depend on the
// process locale (GLib's string functions follow Turkish and Lithuanian rules when the locale
// says so). Lower case: the simple mapping is the full mapping except for U+0130 and the final
// sigma. Upper case: runs of non-ASCII characters go through GLib's full mapping, whose
// locale rules only ever concern ASCII "i" and what follows it.
std::string toLower(std::string_view text) {
    if (isAscii(text)) return asciiLower(text);
    const std::u32string chars = codePoints(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c < 0x80) {
            out.push_back(asciiLower(static_cast<char>(c)));
        } else if (c == 0x130) {
            out.append("i\xCC\x87");
        } else if (c == 0x3A3) {
            appendUtf8(out, isFinalSigma(chars, i) ? 0x3C2 : 0x3C3);
        } else {
            appendUtf8(out, g_unichar_tolower(c));
        }
    }
    return out;
}

std::string toUpper(std::string_view text) {
    const std::string valid = sanitizeUtf8(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) {
        if (static_cast<unsigned char>(valid[i]) < 0x80) {
            out.push_back(g_ascii_toupper(valid[i]));
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < valid.size() && static_cast<unsigned char>(valid[end]) >= 0x80) ++end;
        gchar* upper = g_utf8_strup(valid.data() + i, static_cast<gssize>(end - i));
        out.append(upper);
        g_free(upper);
        i = end;
    }
    return out;
}

std::string_view trimLeft(std::string_view text) {
    while (const std::size_t length = leadingSpaceLength(text)) text.remove_prefix(length);
    return text;
}

std::string_view trimRight(std::string_view text) {
    while (const std::size_t length = trailingSpaceLength(text)) text.remove_suffix(length);
    return text;
}

std::string_view trim(std::string_view text) {
    return trimRight(trimLeft(text));
}

bool isBlank(std::string_view text) {
    return trimLeft(text).empty();
}

std::string nfc(std::string_view text) {
    return normalize(text, G_NORMALIZE_NFC);
}

std::string nfd(std::string_view text) {
    return normalize(text, G_NORMALIZE_NFD);
}

int compareUtf16(std::string_view a, std::string_view b) {
    Utf16Units left(a);
    Utf16Units right(b);
    while (true) {
        const std::int32_t x = left.next();
        const std::int32_t y = right.next();
        if (x != y) return x < y ? -1 : 1;
        if (x < 0) return 0;
    }
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace zuno::text
