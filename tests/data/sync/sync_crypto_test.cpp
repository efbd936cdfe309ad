// Sync keys from the passphrase (on the worker, back on the loop), the passphrase rule, sealed
// playlist payloads and fingerprints.

#include "data/sync/sync_crypto.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/aes_gcm.h"
#include "base/base64.h"
#include "base/event_loop.h"
#include "base/hmac_sha256.h"
#include "data/records/validation.h"
#include "data/sync/sync_key_derivation.h"

namespace zuno {
namespace {

using Bytes = std::vector<unsigned char>;

const std::string salt = "AAECAwQFBgcICQoLDA0ODw==";  // bytes 0..15
const std::string otherSalt = "DwAAAAAAAAAAAAAAAAAAAA==";

// Derivation is slow on purpose; the few key sets the tests need are made once.
const SyncKeys& testKeys() {
    // Computed on the first call and then shared by the tests that ask for it. It is const, so no
    // test can change it for the next one.
    static const SyncKeys keys = computeSyncKeys("correct horse battery", salt, syncCrypto::newKeyIterations);
    return keys;
}

std::string base64Of(const Sha256::Digest& digest) { return base64Encode(Bytes(digest.begin(), digest.end())); }

// A payload with the given version byte around any cleartext, sealed as the real ones are.
std::string sealedText(const SyncKeys& keys, std::string_view playlistId, std::string_view clear, std::uint8_t version) {
    // The playlist id is authenticated but not encrypted, so this must match what openPlaylist()
    // builds from the id it is given. Otherwise the cases would stop at authentication and never
    // reach their contents.
    const std::string aad = std::string(syncCrypto::playlistDataPrefix) + std::string(playlistId);
    return sealAesGcm(keys.enc, asBytes(clear), asBytes(aad), version);
}

TEST(SyncKeysTest, DerivedOnTheWorkerAsDefinedAndTheSameForTheSameInput) {
    SyncKeyDerivation derivation;
    // Runs the loop until the worker's result is back. testKeys() calls the computation directly,
    // so equality shows that both ways lead to the same keys.
    const SyncKeys keys = runUntilComplete(derivation.derive("correct horse battery", salt, syncCrypto::newKeyIterations));
    EXPECT_EQ(keys, testKeys());

    // Builds the keys again from the bare primitives: PBKDF2 gives a master key, and one HMAC of
    // it for each label gives the encryption and the MAC key. The 150000 is written out on
    // purpose: changing newKeyIterations would give other keys for the same passphrase, and this
    // test would fail.
    const Bytes saltBytes = *base64Decode(salt);
    const auto master = pbkdf2HmacSha256(asBytes("correct horse battery"), saltBytes, 150000);
    const Bytes enc = [&] { auto d = hmacSha256(master, asBytes(syncCrypto::encryptionLabel)); return Bytes(d.begin(), d.end()); }();
    const Bytes mac = [&] { auto d = hmacSha256(master, asBytes(syncCrypto::macLabel)); return Bytes(d.begin(), d.end()); }();
    EXPECT_EQ(keys.enc, enc);
    EXPECT_EQ(keys.mac, mac);
    // Keyed with the MAC key, not with the master key.
    EXPECT_EQ(keys.verifier, base64Of(hmacSha256(mac, asBytes(syncCrypto::verifierLabel))));
    // 32 bytes in base64, padding included.
    EXPECT_EQ(keys.verifier.size(), 44u);
    EXPECT_NE(keys.enc, keys.mac);
}

TEST(SyncKeysTest, ComposedAndDecomposedPassphrasesAgreeAndAnotherSaltDiffers) {
    // "café" typed with a precomposed é and with e + combining acute accent.
    const SyncKeys composed = computeSyncKeys("caf\xC3\xA9 au lait", salt, syncCrypto::minimumIterations);
    const SyncKeys decomposed = computeSyncKeys("cafe\xCC\x81 au lait", salt, syncCrypto::minimumIterations);
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(computeSyncKeys("caf\xC3\xA9 au lait", otherSalt, syncCrypto::minimumIterations).verifier,
              composed.verifier);
}

TEST(SyncKeysTest, UnsupportedParametersAreRefusedBeforeAnyWork) {
    SyncKeyDerivation derivation;
    // 99999 and 10000001 probe the two ends of the permitted range, and 1 << 40 does not fit in 32
    // bits, so a count narrowed on the way would be noticed.
    for (long long iterations : {0LL, 1LL, 99999LL, 10000001LL, 1LL << 40}) {
        try {
            runUntilComplete(derivation.derive("passphrase", salt, iterations));
            // Records the failure and goes on, so the remaining counts are still tried.
            ADD_FAILURE() << iterations << " iterations were run";
        } catch (const CipherFormatError& error) {
            EXPECT_EQ(std::string(error.what()), syncCrypto::unsupportedParametersText) << iterations;
        }
    }
    // A salt that is not base64 is reported with the same exception type as a bad count.
    EXPECT_THROW(runUntilComplete(derivation.derive("passphrase", "not base64!", 100000)), CipherFormatError);
}

TEST(SyncKeysTest, SaltIsSixteenFreshRandomBytes) {
    const std::string first = newSalt();
    // 16 bytes fill six groups of four base64 characters, the last one padded.
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(base64Decode(first)->size(), 16u);
    EXPECT_NE(newSalt(), first);
}

TEST(SyncKeysTest, JsonFormRoundTripsAndRefusesWrongShapes) {
    const Json stored = syncKeysToJson(testKeys());
    EXPECT_EQ(syncKeysFromJson(stored), testKeys());
    // In turn: a missing key, keys of 3 bytes, numbers in place of strings, and an array in place
    // of an object. Each gives an empty result, not an exception.
    for (const char* broken : {R"({"mac":"x","verifier":"v"})", R"({"enc":"AAAA","mac":"AAAA","verifier":"v"})",
                               R"({"enc":1,"mac":2,"verifier":3})", R"([])"}) {
        EXPECT_FALSE(syncKeysFromJson(Json::parse(broken))) << broken;
    }
    // Both keys are still good here, so the missing verifier alone must be enough for a refusal.
    Json noVerifier = stored;
    noVerifier.erase("verifier");
    EXPECT_FALSE(syncKeysFromJson(noVerifier));
}

TEST(PassphraseRuleTest, ANewPassphraseNeedsEightUtf16Units) {
    struct Case {
        const char* passphrase;
        bool accepted;
    };
    // The length is taken from the passphrase as typed, before any normalisation. The decomposed
    // "café123" therefore passes with 8 units while the precomposed one fails with 7. A key emoji
    // lies outside the basic plane and takes two units, so four of them make 8.
    const Case cases[] = {
        {"1234567", false},
        {"12345678", true},
        {"", false},
        {"caf\xC3\xA9" "123", false},   // 7 units: é precomposed is one
        {"cafe\xCC\x81" "123", true},   // 8 units as typed: e and its accent
        {"\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91", true},  // 4 keys, 8 units
    };
    for (const auto& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(checkNewPassphrase(c.passphrase)) << c.passphrase;
        } else {
            try {
                checkNewPassphrase(c.passphrase);
                ADD_FAILURE() << c.passphrase << " was accepted";
            } catch (const ValidationError& error) {
                // The exact text is checked, not just the exception type.
                EXPECT_EQ(error.message(), "Use at least 8 characters.");
            }
        }
    }
}

TEST(SealedPlaylistTest, RoundTripsBoundToItsIdWithAFreshNonce) {
    const PlaylistSecret login{"Home", "http://tv.example:8080", "anna", "s3cret", std::nullopt};
    // The user name and password are filled in to show that sealing or opening an M3U address
    // drops them.
    const PlaylistSecret m3u{"Links", "https://lists.example/get.m3u?token=abc", "ignored", "ignored", "m3u-url"};

    const std::string sealed = sealPlaylist(testKeys(), "remote-1", login);
    // The version is the first byte and is not encrypted: 1 for a login, 2 for an M3U address.
    EXPECT_EQ(base64Decode(sealed)->front(), 1);
    EXPECT_EQ(openPlaylist(testKeys(), "remote-1", sealed), login);
    // The same record sealed twice must differ, because reusing a nonce under one key breaks
    // AES-GCM.
    EXPECT_NE(sealPlaylist(testKeys(), "remote-1", login), sealed);
    // The right keys with another id must fail, so a payload cannot be moved from one playlist to
    // another.
    EXPECT_THROW(openPlaylist(testKeys(), "remote-2", sealed), CipherAuthenticationError);
    const SyncKeys otherKeys = computeSyncKeys("another passphrase", salt, syncCrypto::minimumIterations);
    EXPECT_THROW(openPlaylist(otherKeys, "remote-1", sealed), CipherAuthenticationError);

    const std::string sealedM3u = sealPlaylist(testKeys(), "remote-3", m3u);
    EXPECT_EQ(base64Decode(sealedM3u)->front(), 2);
    EXPECT_EQ(openPlaylist(testKeys(), "remote-3", sealedM3u),
              (PlaylistSecret{"Links", m3u.url, "", "", "m3u-url"}));
}

TEST(SealedPlaylistTest, EveryChangedByteIsRefused) {
    const std::string sealed = sealPlaylist(testKeys(), "remote-1", {"Home", "http://a", "u", "p", std::nullopt});
    // Works on the decoded bytes, so each position is hit once, whichever part of the payload it
    // belongs to.
    const Bytes bytes = *base64Decode(sealed);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        Bytes changed = bytes;
        changed[at] ^= 0x01;
        // The version byte turns 1 into 0 (unsupported); any other byte fails authentication.
        EXPECT_ANY_THROW(openPlaylist(testKeys(), "remote-1", base64Encode(changed))) << "byte " << at;
        if (at > 0) {
            EXPECT_THROW(openPlaylist(testKeys(), "remote-1", base64Encode(changed)), CipherAuthenticationError);
        }
    }
}

TEST(SealedPlaylistTest, MalformedPayloadsFailWithTheirTexts) {
    // Format errors give their text and a failed authentication one fixed word, so the table also
    // shows how far a payload got before it was refused.
    auto failure = [](const std::string& payload) -> std::string {
        try {
            openPlaylist(testKeys(), "remote-1", payload);
        } catch (const CipherFormatError& error) {
            return error.what();
        } catch (const CipherAuthenticationError&) {
            return "authentication";
        }
        return "opened";
    };
    // With version 1, 30 bytes are long enough to be tried and fail authentication, while 29 are
    // refused before that. Version 3 has the good length, which leaves the version as the only
    // reason.
    Bytes thirty(30, 0);
    thirty[0] = 1;
    Bytes twentyNine(29, 0);
    twentyNine[0] = 1;
    Bytes versionThree = thirty;
    versionThree[0] = 3;
    const SyncKeys& keys = testKeys();
    struct Case {
        std::string payload;
        std::string failure;
    };
    // The rows made with sealedText() pass authentication and fail on what is inside. Version 1
    // needs an object with four strings, so an array, a missing password, a number and a broken
    // UTF-8 byte are refused. Version 2 also needs the type "m3u-url", so a record with no type or
    // with "xtream" is refused under its own text.
    const Case cases[] = {
        {base64Encode(twentyNine), "Unsupported playlist payload"},
        {base64Encode(thirty), "authentication"},
        {base64Encode(versionThree), "Unsupported playlist payload"},
        {"not base64", "Unsupported playlist payload"},
        {sealedText(keys, "remote-1", "[1,2]", 1), "Invalid playlist payload"},
        {sealedText(keys, "remote-1", R"({"name":"a","url":"b","username":"c"})", 1), "Invalid playlist payload"},
        {sealedText(keys, "remote-1", R"({"name":"a","url":"b","username":"c","password":5})", 1),
         "Invalid playlist payload"},
        {sealedText(keys, "remote-1", "{\"name\":\"\xFF\"}", 1), "Invalid playlist payload"},
        {sealedText(keys, "remote-1", R"({"name":"a","url":"b","username":"","password":""})", 2),
         "Unsupported playlist type"},
        {sealedText(keys, "remote-1", R"({"name":"a","url":"b","username":"","password":"","type":"xtream"})", 2),
         "Unsupported playlist type"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.payload), c.failure) << c.payload;
}

TEST(SealedPlaylistTest, TheVersionDecidesTheKindOfRecord) {
    const SyncKeys& keys = testKeys();
    // A login record ignores a type; an M3U address record drops a user name and password.
    EXPECT_EQ(openPlaylist(keys, "r",
                           sealedText(keys, "r", R"({"name":"a","url":"b","username":"u","password":"p","type":"m3u-url"})", 1)),
              (PlaylistSecret{"a", "b", "u", "p", std::nullopt}));
    EXPECT_EQ(openPlaylist(keys, "r",
                           sealedText(keys, "r", R"({"name":"a","url":"b","username":"u","password":"p","type":"m3u-url"})", 2)),
              (PlaylistSecret{"a", "b", "", "", "m3u-url"}));
}

TEST(FingerprintTest, KeyedOverAddressAndUserNameAndStableAcrossSeals) {
    const SyncKeys& keys = testKeys();
    // The message is a fixed word, the address and the user name, separated by newlines and keyed
    // with the MAC key. It contains no nonce, so equal logins give equal fingerprints and can be
    // matched without being opened.
    const std::string expected =
        base64Of(hmacSha256(keys.mac, asBytes("playlist\nhttp://tv.example:8080\nanna")));
    EXPECT_EQ(playlistFingerprint(keys, "http://tv.example:8080", "anna"), expected);
    // An M3U address has no user name: the message ends with the newline.
    EXPECT_EQ(playlistFingerprint(keys, "https://lists.example/a.m3u", ""),
              base64Of(hmacSha256(keys.mac, asBytes("playlist\nhttps://lists.example/a.m3u\n"))));
    EXPECT_NE(playlistFingerprint(keys, "http://tv.example:8080", "anne"), expected);
    // Another passphrase gives another MAC key, so fingerprints can only be compared between
    // devices that hold the same keys.
    const SyncKeys otherKeys = computeSyncKeys("another passphrase", salt, syncCrypto::minimumIterations);
    EXPECT_NE(playlistFingerprint(otherKeys, "http://tv.example:8080", "anna"), expected);
}

}  // namespace
}  // namespace zuno
