/*
 * Checks the standard and the URL-safe Base64 codecs against known texts, by round trip and with
 * malformed input. A decoder reports a refusal as an empty optional. The standard decoder insists
 * on padding, while the URL form is written without it and read either way.
 */
#include "base/base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

std::vector<unsigned char> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, KnownVectors) {
    struct Vector {
        const char* plain;
        const char* encoded;
    };
    const std::vector<Vector> vectors = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        // Text and bytes are both accepted by the encoder and must give the same result.
        EXPECT_EQ(base64Encode(std::string_view(v.plain)), v.encoded) << v.plain;
        EXPECT_EQ(base64Encode(bytesOf(v.plain)), v.encoded) << v.plain;
        EXPECT_EQ(base64Decode(v.encoded), bytesOf(v.plain)) << v.plain;
    }
}

TEST(Base64, RoundTripsEveryByteValueAndTailLength) {
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(255 - i));
    // Lengths 250, 251 and 252 leave 1, 2 and 0 bytes after the last full group of three; 256
    // takes in every byte value.
    for (std::size_t length = 250; length <= all.size(); ++length) {
        const std::vector<unsigned char> bytes(all.begin(), all.begin() + static_cast<long>(length));
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << length;
        EXPECT_EQ(base64UrlDecode(base64UrlEncode(bytes)), bytes) << length;
    }
    // These 24 bits split into the digits 62, 63, 62, 63, the two on which the alphabets differ.
    const std::vector<unsigned char> tricky = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(base64Encode(tricky), "+/+/");
    EXPECT_EQ(base64UrlEncode(tricky), "-_-_");
    EXPECT_EQ(base64UrlEncode({0xFB}), "-w");
    EXPECT_EQ(base64UrlDecode("-w=="), (std::vector<unsigned char>{0xFB}));
}

TEST(Base64, RejectsAnythingNotStrictlyValid) {
    struct Bad {
        const char* name;
        std::string text;
    };
    // In "Zh==" the digit h is 33 (100001), but one byte uses only its top two bits, so the low
    // four must be zero as in "Zg==". The NUL row gives its length, since a plain literal would
    // end before the NUL.
    const std::vector<Bad> rows = {
        {"length not a multiple of four", "Zm9"},
        {"missing padding", "Zg"},
        {"white space inside", "Zm9v YmFy"},
        {"trailing newline", "Zm9v\n"},
        {"junk character", "Zm9v!mFy"},
        {"URL alphabet", "-_-_"},
        {"padding in the middle", "Zg==Zm9v"},
        {"padding before a digit", "Zm=v"},
        {"three padding characters", "Z==="},
        {"only padding", "===="},
        {"unused bits set after one byte", "Zh=="},
        {"unused bits set after two bytes", "Zm9="},
        {"NUL byte", std::string("Zm9\0", 4)},
        {"non-ASCII byte", "Zm9\xC3\xA9v"},
    };
    for (const auto& row : rows) EXPECT_FALSE(base64Decode(row.text).has_value()) << row.name;
    EXPECT_FALSE(base64UrlDecode("+/+/").has_value());
    // A single digit carries six bits, too few for a byte.
    EXPECT_FALSE(base64UrlDecode("Z").has_value());
    EXPECT_FALSE(base64UrlDecode("Zh").has_value());
}

}  // namespace
}  // namespace zuno
