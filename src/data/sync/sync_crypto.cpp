/*
 * Derives the account's sync keys from a passphrase and uses them to seal, open and fingerprint
 * playlist credentials. One slow derivation gives a master value, from which separate encryption
 * and authentication keys and a verifier follow. Playlists travel as JSON under AES-GCM, bound to
 * their playlist id, with a leading version byte that tells logins from M3U addresses. The JSON
 * form of the keys is what device pairing seals and opens.
 */
#include "data/sync/sync_crypto.h"

#include "base/aes_gcm.h"
#include "base/base64.h"
#include "base/hmac_sha256.h"
#include "base/secure_random.h"
#include "base/text.h"
#include "data/records/error_text.h"
#include "data/records/validation.h"

namespace zuno {
namespace {

constexpr std::size_t keyLength = 32;
// Version byte, nonce, at least one byte of ciphertext, and tag; anything shorter is refused
// before decryption.
constexpr std::size_t minimumPayloadLength = 1 + aesGcmNonceLength + 1 + aesGcmTagLength;  // 30
constexpr std::uint8_t loginVersion = 1;
constexpr std::uint8_t m3uUrlVersion = 2;

std::vector<unsigned char> toVector(const Sha256::Digest& digest) { return {digest.begin(), digest.end()}; }

// Binds a payload to its playlist, so one copied to another playlist id fails authentication.
std::string associatedData(std::string_view playlistId) {
    return std::string(syncCrypto::playlistDataPrefix) + std::string(playlistId);
}

std::optional<std::vector<unsigned char>> decodeKey(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    auto bytes = base64Decode(value.get_ref<const std::string&>());
    if (!bytes || bytes->size() != keyLength) return std::nullopt;
    return bytes;
}

const std::string* textMember(const Json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return nullptr;
    return &found->get_ref<const std::string&>();
}

}  // namespace

Json syncKeysToJson(const SyncKeys& keys) {
    return Json{{"enc", base64Encode(keys.enc)}, {"mac", base64Encode(keys.mac)}, {"verifier", keys.verifier}};
}

std::optional<SyncKeys> syncKeysFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    // A missing member becomes a JSON null, which decodeKey turns down like any other non-text
    // value.
    auto enc = decodeKey(value.value("enc", Json()));
    auto mac = decodeKey(value.value("mac", Json()));
    const std::string* verifier = textMember(value, "verifier");
    if (!enc || !mac || verifier == nullptr) return std::nullopt;
    return SyncKeys{std::move(*enc), std::move(*mac), *verifier};
}

bool supportedIterations(long long iterations) {
    return iterations >= syncCrypto::minimumIterations && iterations <= syncCrypto::maximumIterations;
}

std::string newSalt() { return base64Encode(secureRandomBytes(syncCrypto::saltLength)); }

void checkNewPassphrase(std::string_view passphrase) {
    // Counted in UTF-16 units, so a character outside the basic plane, such as most emoji, counts
    // as two.
    if (text::utf16Length(passphrase) >= syncCrypto::minimumPassphraseLength) return;
    const auto minimum = static_cast<long long>(syncCrypto::minimumPassphraseLength);
    throw ValidationError(UserMessage(errorText::passphraseLengthKey, {minimum},
                                      errorText::passphraseLength(static_cast<int>(minimum))));
}

SyncKeys computeSyncKeys(std::string_view passphrase, std::string_view salt, long long iterations) {
    // Checked before the cast to 32 bits and before the costly derivation, so an out-of-range
    // count can neither wrap nor stall the caller.
    if (!supportedIterations(iterations)) throw CipherFormatError(std::string(syncCrypto::unsupportedParametersText));
    auto saltBytes = base64Decode(salt);
    if (!saltBytes) throw CipherFormatError("Invalid salt");
    // The same passphrase can arrive as a single "é" or as "e" plus a combining accent; without
    // normalising, the two would give different keys.
    const std::string normalised = text::nfc(passphrase);
    const auto master = pbkdf2HmacSha256(asBytes(normalised), *saltBytes, static_cast<std::uint32_t>(iterations));
    // The master keys one HMAC per label, giving unrelated keys from a single slow derivation.
    // Changing a label or the order of these steps would make existing data unreadable.
    const HmacSha256 fromMaster(master);
    SyncKeys keys;
    keys.enc = toVector(fromMaster.mac(asBytes(syncCrypto::encryptionLabel)));
    keys.mac = toVector(fromMaster.mac(asBytes(syncCrypto::macLabel)));
    // Made from the authentication key, not the master, and kept as Base64 text, while the two
    // keys stay raw bytes.
    keys.verifier = base64Encode(toVector(hmacSha256(keys.mac, asBytes(syncCrypto::verifierLabel))));
    return keys;
}

std::string sealPlaylist(const SyncKeys& keys, std::string_view playlistId, const PlaylistSecret& secret) {
    const bool m3uUrl = secret.type == syncCrypto::m3uUrlType;
    // nlohmann's ordered_json keeps the members in the order written.
    nlohmann::ordered_json clear;
    clear["name"] = secret.name;
    clear["url"] = secret.url;
    // An M3U address has no login, so stray credentials are blanked; the members are still written
    // because openPlaylist requires all four.
    clear["username"] = m3uUrl ? std::string() : secret.username;
    clear["password"] = m3uUrl ? std::string() : secret.password;
    if (m3uUrl) clear["type"] = syncCrypto::m3uUrlType;
    const std::string text = clear.dump();
    const std::string aad = associatedData(playlistId);
    // The version byte and the "type" member must agree: openPlaylist refuses version 2 without
    // the matching type.
    return sealAesGcm(keys.enc, asBytes(text), asBytes(aad), m3uUrl ? m3uUrlVersion : loginVersion);
}

PlaylistSecret openPlaylist(const SyncKeys& keys, std::string_view playlistId, std::string_view payload) {
    auto bytes = base64Decode(payload);
    // The version is checked first, so an unknown format is reported as unsupported and not as a
    // failed decryption.
    if (!bytes || bytes->size() < minimumPayloadLength || ((*bytes)[0] != loginVersion && (*bytes)[0] != m3uUrlVersion)) {
        throw CipherFormatError("Unsupported playlist payload");
    }
    const std::uint8_t version = (*bytes)[0];
    const std::string aad = associatedData(playlistId);
    const auto clear = openAesGcm(keys.enc, ByteView(*bytes).subspan(1), asBytes(aad));
    const std::string text(clear.begin(), clear.end());
    if (!text::isValidUtf8(text)) throw CipherFormatError("Invalid playlist payload");
    const Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) throw CipherFormatError("Invalid playlist payload");
    const std::string* name = textMember(object, "name");
    const std::string* url = textMember(object, "url");
    const std::string* username = textMember(object, "username");
    const std::string* password = textMember(object, "password");
    if (name == nullptr || url == nullptr || username == nullptr || password == nullptr) {
        throw CipherFormatError("Invalid playlist payload");
    }
    if (version == m3uUrlVersion) {
        const std::string* type = textMember(object, "type");
        if (type == nullptr || *type != syncCrypto::m3uUrlType) throw CipherFormatError("Unsupported playlist type");
        // The credentials are returned empty whatever the payload holds, matching what
        // sealPlaylist writes.
        return PlaylistSecret{*name, *url, "", "", std::string(syncCrypto::m3uUrlType)};
    }
    return PlaylistSecret{*name, *url, *username, *password, std::nullopt};
}

// The same address and user name give the same fingerprint under the same keys, so entries can be
// compared without revealing either. Name and password play no part.
std::string playlistFingerprint(const SyncKeys& keys, std::string_view url, std::string_view username) {
    std::string message(syncCrypto::fingerprintPrefix);
    // The line break keeps the parts apart: "ab" with "c" and "a" with "bc" would otherwise give
    // the same message.
    message.append(url).append("\n").append(username);
    return base64Encode(toVector(hmacSha256(keys.mac, asBytes(message))));
}

}  // namespace zuno

std::size_t std::hash<zuno::PlaylistSecret>::operator()(const zuno::PlaylistSecret& secret) const noexcept {
    std::size_t seed = 0;
    auto mix = [&seed](std::string_view part) {
        // Mixing in the running seed makes the order count, so swapping user name and password
        // normally changes the hash.
        seed ^= std::hash<std::string_view>()(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(secret.name);
    mix(secret.url);
    mix(secret.username);
    mix(secret.password);
    // An absent type gets a marker of its own, so it does not hash like an empty one.
    mix(secret.type ? *secret.type : std::string_view("\x01"));
    return seed;
}
