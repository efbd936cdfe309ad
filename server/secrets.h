#pragma once

// The service's random secrets and how they are kept: tokens and codes are drawn from the
// secure random source, handed to their owner once, and stored only as SHA-256 hashes.

#include <string>
#include <string_view>

namespace zuno::server {

// 256 random bits as base64url without padding (43 characters): access and refresh tokens,
// pairing device codes and one-time pairing tokens.
std::string randomToken();

// Eight decimal digits, uniformly drawn.
std::string randomSignInCode();

// 128 random bits as a bytea parameter ("\x" and 32 hex digits): the salt of one sign-in code.
std::string randomSaltParam();

// Eight letters from an alphabet without vowels or look-alikes, shown as XXXX-XXXX by clients.
std::string randomUserCode();

// SHA-256 of `text` as a bytea parameter in PostgreSQL's text form ("\x" and 64 hex digits).
std::string hashParam(std::string_view text);

// Compares two texts in time independent of where they differ.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace zuno::server
