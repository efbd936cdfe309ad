// SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256: the published vectors, and agreement with
// OpenSSL over many key, message and salt lengths and iteration counts, on both compression
// paths (the processor path only where this machine has the instructions).

#include "base/hmac_sha256.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace zuno {
namespace {

using Bytes = std::vector<unsigned char>;

// Writes the high four bits first, so the byte E3 becomes "e3", as in the published digests.
std::string hex(const Sha256::Digest& digest) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto byte : digest) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A fixed seed gives the same bytes on every run, so a mismatch can be reproduced from the lengths
// in its message.
Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& byte : out) byte = static_cast<unsigned char>(random() & 0xFF);
    return out;
}

Sha256::Digest libraryHmac(const Bytes& key, const Bytes& message) {
    Sha256::Digest out{};
    unsigned int length = 0;
    // The library refuses a null key pointer, which an empty vector may give.
    static const unsigned char empty = 0;
    HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), static_cast<int>(key.size()), message.data(), message.size(), out.data(), &length);
    EXPECT_EQ(length, out.size());
    return out;
}

// Asks OpenSSL for exactly as many bytes as one digest holds, 32, to match the single block that
// pbkdf2HmacSha256 returns. The call returns 1 on success.
Sha256::Digest libraryPbkdf2(const Bytes& password, const Bytes& salt, int iterations) {
    Sha256::Digest out{};
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                                salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                static_cast<int>(out.size()), out.data()),
              1);
    return out;
}

class HmacPathTest : public ::testing::TestWithParam<Sha256::Path> {
protected:
    // Skipping in SetUp keeps the test body from running, so the processor path is not entered on
    // a machine that lacks the instructions.
    void SetUp() override {
        if (GetParam() == Sha256::Path::processor && !Sha256::processorPathAvailable()) {
            GTEST_SKIP() << "this processor has no SHA instructions";
        }
    }
};

TEST(Sha256VectorTest, PublishedDigestsIncludingThePaddingBoundaries) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(Sha256::digest(c.message)), c.digest) << c.message;
}

TEST(Sha256VectorTest, FinishingFromASavedStateLeavesTheStateAndMatchesTheWholeHash) {
    // 247 bytes: three whole blocks of 64 and 55 more. Padding needs a marker byte and an 8-byte
    // length, so 55 is the longest tail that still fits one block (55 + 1 + 8 = 64).
    const Bytes message = randomBytes(64 * 3 + 55, 11);
    const std::string_view text(reinterpret_cast<const char*>(message.data()), message.size());
    for (std::size_t restLength : {55u, 56u, 64u, 0u}) {
        // Compression takes whole blocks only, so the count is rounded down: for 55, 192 bytes are
        // absorbed and 55 left; for 56, 247 - 56 = 191 gives 128 absorbed and 119 left.
        const std::size_t absorbed = (message.size() - restLength) / 64 * 64;
        Sha256::State state = Sha256::initialState();
        // Advances the state in place; the last argument counts blocks, not bytes.
        Sha256::compression(Sha256::Path::automatic)(state.data(), message.data(), absorbed / 64);
        const Sha256::State saved = state;
        const auto whole = Sha256::digest(text.substr(0, message.size()));
        // The absorbed byte count must be passed along, because the padding ends with the length
        // of the whole message and the state alone does not hold it.
        EXPECT_EQ(Sha256::finishFrom(state, absorbed, text.substr(absorbed)), whole) << restLength;
        // Finishing must not write to the state it is given, or the same state could not be used
        // to finish a second message.
        EXPECT_EQ(state, saved);
    }
}

TEST(HmacVectorTest, PublishedVectorsIncludingKeysLongerThanABlock) {
    struct Case {
        Bytes key;
        Bytes message;
        const char* mac;
    };
    Bytes counting;
    for (unsigned char i = 1; i <= 25; ++i) counting.push_back(i);
    // The 131-byte keys exceed the 64-byte block, so HMAC hashes them first and uses the digest as
    // the key.
    const Case cases[] = {
        {Bytes(20, 0x0b), bytesOf("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {bytesOf("Jefe"), bytesOf("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Bytes(20, 0xaa), Bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {counting, Bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {Bytes(131, 0xaa), bytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {Bytes(131, 0xaa),
         bytesOf("This is a test using a larger than block-size key and a larger than block-size data. The key "
                 "needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(hmacSha256(c.key, c.message)), c.mac) << c.key.size() << "-byte key";
}

TEST(Pbkdf2VectorTest, PublishedVectorsFirstBlock) {
    EXPECT_EQ(hex(pbkdf2HmacSha256(bytesOf("passwd"), bytesOf("salt"), 1)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    EXPECT_EQ(hex(pbkdf2HmacSha256(bytesOf("Password"), bytesOf("NaCl"), 80000)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
}

TEST_P(HmacPathTest, HmacMatchesTheLibraryForKeyAndMessageLengthsAroundTheBlock) {
    // 63, 64 and 65 surround the block size, above which the key is hashed first. Length 0 takes
    // the substitute pointer in libraryHmac.
    for (std::size_t keyLength : {0u, 1u, 32u, 63u, 64u, 65u, 200u}) {
        const Bytes key = randomBytes(keyLength, static_cast<std::uint32_t>(keyLength));
        // One object serves all ten messages, so a mac call that left anything behind would spoil
        // the next result.
        const HmacSha256 hmac(key, GetParam());
        // The key fills a block of its own before the message, so the padding limits stay at 55
        // and 56 bytes, and at 119 and 120 one block later.
        for (std::size_t messageLength : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
            // The offset keeps message seeds at 1000 and above, while key seeds end at 200, so a
            // key and a message of equal length do not hold the same bytes.
            const Bytes message = randomBytes(messageLength, static_cast<std::uint32_t>(messageLength + 1000));
            EXPECT_EQ(hmac.mac(message), libraryHmac(key, message)) << keyLength << "-byte key, " << messageLength;
        }
    }
}

TEST_P(HmacPathTest, Pbkdf2MatchesTheLibraryForPasswordSaltAndIterationCounts) {
    struct Case {
        std::size_t password;
        std::size_t salt;
        std::uint32_t iterations;
    };
    // PBKDF2 appends a 4-byte block number to the salt: 52 + 4 = 56 bytes no longer leave room for
    // the padding in one block, and 60 + 4 = 64 fill a block exactly. Passwords of 64 and 65 bytes
    // lie on either side of the limit above which HMAC hashes its key.
    const Case cases[] = {{0, 0, 1},   {8, 16, 1},     {8, 16, 2},     {64, 16, 3},      {65, 52, 1000},
                          {100, 60, 7}, {13, 64, 4096}, {32, 16, 150000}};
    for (const auto& c : cases) {
        const Bytes password = randomBytes(c.password, static_cast<std::uint32_t>(c.password));
        // The shift by 77 gives password and salt different seeds in every row, so neither repeats
        // the other's bytes.
        const Bytes salt = randomBytes(c.salt, static_cast<std::uint32_t>(c.salt + 77));
        EXPECT_EQ(pbkdf2HmacSha256(password, salt, c.iterations, GetParam()),
                  libraryPbkdf2(password, salt, static_cast<int>(c.iterations)))
            << c.password << "-byte password, " << c.salt << "-byte salt, " << c.iterations << " iterations";
    }
}

// Runs each TEST_P above once per path.
INSTANTIATE_TEST_SUITE_P(Paths, HmacPathTest,
                         ::testing::Values(Sha256::Path::portable, Sha256::Path::processor),
                         [](const auto& info) {
                             // The suffix becomes part of the test name, so it must be unique
                             // within the suite and made of letters, digits or underscores.
                             return std::string(info.param == Sha256::Path::portable ? "Portable" : "Processor");
                         });

}  // namespace
}  // namespace zuno
