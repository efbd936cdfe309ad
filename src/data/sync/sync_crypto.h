#pragma once

// The end-to-end cryptography of sync: the keys every device of an account derives from the
// sync passphrase, the sealed playlist payload and the playlist fingerprint. The service sees
// only the salt, the iteration count, the verifier, sealed payloads and fingerprints. Pure and
// free of shared state; computeSyncKeys is heavy (run it through SyncKeyDerivation on the main
// loop), everything else is cheap and runs anywhere.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace zuno {

// The unlocked keys of one account. `enc` seals playlist payloads (AES-256-GCM), `mac` keys
// fingerprints and the verifier; `verifier` (Base64 of 32 bytes) lets devices and the service
// tell whether two devices hold the same passphrase. Secret: never logged or shown.
struct SyncKeys {
    std::vector<unsigned char> enc;  // 32 bytes
    std::vector<unsigned char> mac;  // 32 bytes
    std::string verifier;

    bool operator==(const SyncKeys&) const = default;
};

// The JSON form {"enc", "mac", "verifier"} (keys in standard Base64) that the engine stores
// sealed and that pairing hands over; the caller adds any further members ("userId").
Json syncKeysToJson(const SyncKeys& keys);
// Reads that form: none unless "enc" and "mac" are texts decoding to 32 bytes each and
// "verifier" is a text.
std::optional<SyncKeys> syncKeysFromJson(const Json& value);

// The account's key record kept by the service.
struct KeyParameters {
    std::string salt;  // Base64 of 16 bytes
    long long iterations = 0;
    std::string verifier;

    bool operator==(const KeyParameters&) const = default;
};

// The cleartext of one sealed playlist. `type` is "m3u-url" for an M3U playlist given by web
// address and absent for a provider account.
struct PlaylistSecret {
    std::string name;
    std::string url;
    std::string username;
    std::string password;
    std::optional<std::string> type;

    bool operator==(const PlaylistSecret&) const = default;
};

namespace syncCrypto {
inline constexpr long long newKeyIterations = 150000;
// Iteration counts read from the service are run only within these bounds: a broken or hostile
// service must not be able to hang the unlock (or make it trivially cheap).
inline constexpr long long minimumIterations = 100000;
inline constexpr long long maximumIterations = 10000000;
inline constexpr std::size_t saltLength = 16;
inline constexpr std::size_t minimumPassphraseLength = 8;  // UTF-16 code units, as typed
inline constexpr std::string_view m3uUrlType = "m3u-url";
// Fixed on every device of the system: changing one makes every account unreadable.
inline constexpr std::string_view encryptionLabel = "ZUNO sync encryption key v1";
inline constexpr std::string_view macLabel = "ZUNO sync fingerprint key v1";
inline constexpr std::string_view verifierLabel = "ZUNO sync passphrase verifier v1";
inline constexpr std::string_view playlistDataPrefix = "zuno-playlist:";
inline constexpr std::string_view fingerprintPrefix = "playlist\n";
// Raised (as CipherFormatError) for an iteration count outside the bounds above.
inline constexpr std::string_view unsupportedParametersText = "Unsupported key parameters";
}  // namespace syncCrypto

bool supportedIterations(long long iterations);

// A fresh salt: 16 secure random bytes in standard Base64 (24 characters).
std::string newSalt();

// The rule for a passphrase that creates the account's first key parameters: at least 8 UTF-16
// code units as typed. Raises ValidationError "Use at least 8 characters." otherwise. A
// passphrase tried against existing parameters has no length rule.
void checkNewPassphrase(std::string_view passphrase);

// Derives the keys: PBKDF2 over the NFC form of `passphrase` with the Base64 `salt`, then the
// labelled HMACs. Takes about as long as `iterations` says (150000: tens of milliseconds), so
// the program calls it through SyncKeyDerivation. Raises CipherFormatError "Invalid salt" for a
// salt that is not Base64, and CipherFormatError "Unsupported key parameters" (before any work)
// for an iteration count outside the supported bounds.
SyncKeys computeSyncKeys(std::string_view passphrase, std::string_view salt, long long iterations);

// The sealed payload of one playlist, bound to `playlistId` (the id the service knows it by):
// Base64 of version byte (2 for an M3U web address, else 1), nonce, ciphertext, tag. A fresh
// nonce every time.
std::string sealPlaylist(const SyncKeys& keys, std::string_view playlistId, const PlaylistSecret& secret);

// The reverse. Raises CipherFormatError "Unsupported playlist payload" (not Base64, fewer than
// 30 bytes, or a version other than 1 and 2), "Invalid playlist payload" (cleartext not an
// object with the four text members, or not UTF-8), "Unsupported playlist type" (version 2
// without "type" "m3u-url"); CipherAuthenticationError for a wrong key, another playlist id or
// any changed byte. Callers treat every failure alike.
PlaylistSecret openPlaylist(const SyncKeys& keys, std::string_view playlistId, std::string_view payload);

// The keyed fingerprint of a playlist's address and user name (empty for an M3U web address),
// the same on every device of the account; reveals neither.
std::string playlistFingerprint(const SyncKeys& keys, std::string_view url, std::string_view username);

}  // namespace zuno

template <>
struct std::hash<zuno::PlaylistSecret> {
    std::size_t operator()(const zuno::PlaylistSecret& secret) const noexcept;
};
