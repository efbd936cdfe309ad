/*
 * Converts between bytes and Base64 text, with one encoder and one strict decoder shared by the
 * standard and URL forms. Each public function picks an alphabet, or its reverse table built at
 * compile time, and passes it on. Encoding takes a flag for padding, whereas the decoder expects
 * text in whole groups of four, so the URL form restores missing padding before calling it. Bad
 * input comes back as an empty optional, not as an exception.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace zuno {
namespace {

using Values = std::array<std::int8_t, 256>;

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr Values makeValues(const char* alphabet) {
    Values values{};
    // Minus one marks characters outside the alphabet, which includes "=". Digit values run from 0
    // to 63, so the sign alone tells them apart.
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}

constexpr Values kStandardValues = makeValues(kStandard);
constexpr Values kUrlValues = makeValues(kUrl);

std::string encode(const unsigned char* data, std::size_t size, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out.push_back(alphabet[(group >> 18) & 0x3F]);
        out.push_back(alphabet[(group >> 12) & 0x3F]);
        out.push_back(alphabet[(group >> 6) & 0x3F]);
        out.push_back(alphabet[group & 0x3F]);
    }
    const std::size_t rest = size - i;
    if (rest > 0) {
        // One or two bytes are left over, and the missing ones count as zero. The single byte 0x4D
        // gives the group 0x4D0000, whose first two digits are 19 and 16, so the text is "TQ==",
        // or "TQ" without padding.
        const std::uint32_t group = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
        out.push_back(alphabet[(group >> 18) & 0x3F]);
        out.push_back(alphabet[(group >> 12) & 0x3F]);
        if (rest == 2) out.push_back(alphabet[(group >> 6) & 0x3F]);
        if (pad) out.append(rest == 2 ? "=" : "==");
    }
    return out;
}

// Decodes text whose length is a multiple of four, "=" allowed only as the last one or two
// characters.
std::optional<std::vector<unsigned char>> decode(std::string_view text, const Values& values) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The text is not empty and its length is a multiple of four, so there is always a second to
    // last character to look at.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // Only the last group may be short. In earlier groups "=" is looked up like any other
        // character and rejected.
        const std::size_t digits = i + 4 == text.size() ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::int8_t value = 0;
            if (k < digits) {
                value = values[static_cast<unsigned char>(text[i + k])];
                if (value < 0) return std::nullopt;  // junk, or "=" before the end
            }
            // Padding positions shift in zeros, so the bytes stay aligned at the top of the 24
            // bits. "TQ==" gives 0x4D0000 and decodes to 0x4D, while "TR==" gives 0x4D1000 and is
            // refused for its leftover bits.
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        // The canonical form leaves the bits after the last byte zero.
        if ((digits == 2 && (group & 0xFFFF) != 0) || (digits == 3 && (group & 0xFF) != 0)) return std::nullopt;
        out.push_back(static_cast<unsigned char>(group >> 16));
        if (digits >= 3) out.push_back(static_cast<unsigned char>(group >> 8));
        if (digits == 4) out.push_back(static_cast<unsigned char>(group));
    }
    return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    return encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kStandard, true);
}

std::string base64Encode(const std::vector<unsigned char>& bytes) {
    return encode(bytes.data(), bytes.size(), kStandard, true);
}

std::optional<std::vector<unsigned char>> base64Decode(std::string_view text) {
    return decode(text, kStandardValues);
}

std::string base64UrlEncode(const std::vector<unsigned char>& bytes) {
    return encode(bytes.data(), bytes.size(), kUrl, false);
}

std::optional<std::vector<unsigned char>> base64UrlDecode(std::string_view text) {
    // A single digit left over carries 6 bits, too few for a byte, so no padding could complete
    // it.
    if (text.size() % 4 == 1) return std::nullopt;
    if (text.size() % 4 == 0) return decode(text, kUrlValues);
    std::string padded(text);
    padded.append(4 - text.size() % 4, '=');
    return decode(padded, kUrlValues);
}

}  // namespace zuno
