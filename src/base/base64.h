#pragma once

// Base64 (RFC 4648). The standard form uses "+" and "/" with "=" padding; the URL form uses
// "-" and "_" and is written without padding. Decoding is strict: anything that is not exactly
// valid Base64 of the expected form (junk characters, white space, misplaced or missing padding,
// non-zero unused bits) gives no result instead of a best guess.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuno {

std::string base64Encode(std::string_view bytes);
std::string base64Encode(const std::vector<unsigned char>& bytes);

std::optional<std::vector<unsigned char>> base64Decode(std::string_view text);

// URL-safe form: encoded without padding; decoding accepts the text with or without it.
std::string base64UrlEncode(const std::vector<unsigned char>& bytes);
std::optional<std::vector<unsigned char>> base64UrlDecode(std::string_view text);

}  // namespace zuno
