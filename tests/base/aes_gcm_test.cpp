/*
 * Checks AES-256-GCM sealing and opening, mostly under one fixed 32-byte key. sealAesGcm returns
 * Base64 text, so the tests pass it through `decoded` to reach the raw layout: an optional version
 * byte, a 12-byte nonce, the ciphertext and a 16-byte tag. openAesGcm takes those raw bytes
 * without the version byte, which the caller must cut off first. Refusals are told apart by
 * exception type: one for input that is too short, one for failed authentication and one for a key
 * of the wrong length.
 */
#include "base/aes_gcm.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"

namespace zuno {
namespace {

using Bytes = std::vector<unsigned char>;

// Reads two digits at a time, so "feff" gives FE FF; an odd last digit is dropped because the loop
// needs a full pair.
Bytes hex(std::string_view text) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A helper that returns a value cannot use ASSERT_TRUE, so bad Base64 is reported and the test
// goes on with empty bytes instead of reading an empty optional.
Bytes decoded(const std::string& sealed) {
    auto bytes = base64Decode(sealed);
    EXPECT_TRUE(bytes.has_value()) << "sealed text is not standard Base64";
    return bytes.value_or(Bytes{});
}

const Bytes key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Published AES-256-GCM vectors laid out as nonce, ciphertext, tag: the layout other
// implementations of the same format produce.
TEST(OpenAesGcm, OpensPublishedVectorsInTheSealedLayout) {
    struct Case {
        const char* name;
        Bytes key, nonce, aad, plaintext, ciphertext, tag;
    };
    // The same 16 bytes written twice, which makes the 32 that an AES-256 key needs.
    const Bytes k16 = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const std::vector<Case> cases = {
        {"zeroKeyNoAad", Bytes(32, 0), Bytes(12, 0), {}, Bytes(16, 0), hex("cea7403d4d606b6e074ec5d3baf39d18"),
         hex("d0d1c8a799996bf0265b98b5d48ab919")},
        {"withAad", k16, hex("cafebabefacedbaddecaf888"), hex("feedfacedeadbeeffeedfacedeadbeefabaddad2"),
         hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
             "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39"),
         hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
             "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"),
         hex("76fc6ece0f4e1768cddf8853bb2d551b")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openAesGcm(c.key, concat({c.nonce, c.ciphertext, c.tag}), c.aad), c.plaintext) << c.name;
    }
}

TEST(SealAesGcm, RoundTripsInTheSealedLayout) {
    struct Case {
        const char* name;
        std::string plaintext;
        Bytes aad;
        // With nullopt no version byte is written, whereas 0 is a version like any other and takes
        // up a byte.
        std::optional<std::uint8_t> version;
    };
    const std::vector<Case> cases = {
        {"oneByte", "x", {}, std::nullopt},
        {"text", R"({"username":"ana","password":"pässwörd"})", {}, std::nullopt},
        {"withAad", "secret", Bytes{'p', 'l', ':', '1'}, std::nullopt},
        {"versionOne", "secret", Bytes{'a'}, 1},
        {"versionTwoNoAad", "secret", {}, 2},
        {"versionZero", "secret", {}, 0},
        {"large", std::string(100000, 'z'), {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto sealed = decoded(sealAesGcm(key, asBytes(c.plaintext), c.aad, c.version));
        // Asks whether a version is present, not whether it is nonzero: version 0 still shifts the
        // nonce by one byte.
        const std::size_t offset = c.version ? 1 : 0;
        // For "versionOne" this is 1 + 12 + 6 + 16 = 35 bytes. It is an ASSERT because the lines
        // below index and cut the buffer by this layout.
        ASSERT_EQ(sealed.size(), offset + 12 + c.plaintext.size() + 16) << c.name;
        if (c.version) {
            EXPECT_EQ(sealed[0], *c.version) << c.name;
        }
        auto opened = openAesGcm(key, ByteView(sealed).subspan(offset), c.aad);
        EXPECT_EQ(std::string(opened.begin(), opened.end()), c.plaintext) << c.name;
    }
}

// An empty plaintext seals to nonce and tag alone, which open refuses as too short.
TEST(SealAesGcm, SealsAnEmptyPlaintextWithAssociatedData) {
    const auto sealed = decoded(sealAesGcm(key, {}, asBytes("aad"), 1));
    EXPECT_EQ(sealed.size(), 1u + 12 + 16);
    EXPECT_THROW(openAesGcm(key, ByteView(sealed).subspan(1), asBytes("aad")), CipherFormatError);
}

TEST(SealAesGcm, DrawsAFreshNonceForEverySeal) {
    auto first = decoded(sealAesGcm(key, asBytes("same text")));
    auto second = decoded(sealAesGcm(key, asBytes("same text")));
    // Compares the nonces by themselves, since the whole outputs could differ for another reason.
    EXPECT_NE(Bytes(first.begin(), first.begin() + 12), Bytes(second.begin(), second.begin() + 12));
    EXPECT_NE(first, second);
    EXPECT_EQ(openAesGcm(key, first), openAesGcm(key, second));
}

TEST(OpenAesGcm, RejectsEveryChangedByte) {
    const Bytes aad{'a', 'd'};
    const auto sealed = decoded(sealAesGcm(key, asBytes("a secret worth keeping"), aad));
    // The text has 22 bytes, so the loop covers nonce (0 to 11), ciphertext (12 to 33) and tag (34
    // to 49). Flipping one bit makes the byte differ whatever its value was.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        auto changed = sealed;
        changed[i] ^= 0x01;
        EXPECT_THROW(openAesGcm(key, changed, aad), CipherAuthenticationError) << "byte " << i;
    }
}

TEST(OpenAesGcm, RejectsWrongKeyAndAssociatedData) {
    const Bytes aad{'p', 'l', ':', '1'};
    const auto sealed = decoded(sealAesGcm(key, asBytes("secret"), aad));
    auto otherKey = key;
    // Flips only the top bit of the last key byte, 1F to 9F.
    otherKey[31] ^= 0x80;
    struct Case {
        const char* name;
        Bytes key, aad;
    };
    const std::vector<Case> cases = {
        {"otherKey", otherKey, aad},
        {"otherAad", key, Bytes{'p', 'l', ':', '2'}},
        {"missingAad", key, {}},
        {"longerAad", key, concat({aad, Bytes{'0'}})},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(openAesGcm(c.key, sealed, c.aad), CipherAuthenticationError) << c.name;
    }
    // The reverse of "missingAad": nothing was bound when sealing, but associated data is given
    // when opening.
    const auto plain = decoded(sealAesGcm(key, asBytes("secret")));
    EXPECT_THROW(openAesGcm(key, plain, aad), CipherAuthenticationError) << "aadWhereNoneWasGiven";
}

TEST(OpenAesGcm, ShortInputIsAFormatErrorAndLongerInputReachesTheCipher) {
    // 28 bytes are a nonce and a tag with no ciphertext, the longest input still refused by its
    // length. The try block is there to check the message as well as the type.
    for (std::size_t size : {0, 1, 12, 28}) {
        try {
            openAesGcm(key, Bytes(size, 7));
            ADD_FAILURE() << size << " bytes opened";
        } catch (const CipherFormatError& error) {
            EXPECT_STREQ(error.what(), "Invalid ciphertext") << size << " bytes";
        }
    }
    // One byte more leaves one byte of ciphertext, so the input is tried and fails on its tag
    // instead.
    EXPECT_THROW(openAesGcm(key, Bytes(29, 7)), CipherAuthenticationError);
}

TEST(AesGcm, RefusesKeysOfAnyOtherLength) {
    for (std::size_t size : {0, 16, 31, 33}) {
        const Bytes wrong(size, 1);
        EXPECT_THROW(sealAesGcm(wrong, asBytes("x")), std::invalid_argument) << size;
        // 40 bytes are more than the 28 that count as too short, so the key length alone must
        // cause this refusal.
        EXPECT_THROW(openAesGcm(wrong, Bytes(40, 0)), std::invalid_argument) << size;
    }
}

}  // namespace
}  // namespace zuno
