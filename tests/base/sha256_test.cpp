// Sha256 against OpenSSL's digest, on both compression paths (the processor path only where
// this machine has the instructions), whole and fed in pieces.

#include "base/sha256.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace zuno {
namespace {

// Gives the reference value that the other tests compare against. The length check confirms that
// the library wrote exactly as many bytes as Digest holds. EXPECT is used because gtest's ASSERT
// macros need a function that returns void.
Sha256::Digest libraryDigest(const std::string& bytes) {
    Sha256::Digest out{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr), 1);
    EXPECT_EQ(length, out.size());
    return out;
}

// The same size and seed give the same bytes on every platform, since the standard fixes the
// mt19937 sequence, so a failing message can be rebuilt from its size.
std::string randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

// Every length around the one- and two-block padding boundaries, then a few long messages.
std::vector<std::string> messages() {
    std::vector<std::string> out;
    // Padding adds one marker byte and an 8-byte length, so 55 bytes still fit one 64-byte block
    // while 56 need a second; 119 and 120 are the same step one block later.
    for (std::size_t size = 0; size <= 200; ++size) out.push_back(randomBytes(size, static_cast<std::uint32_t>(size)));
    for (std::size_t size : {447u, 448u, 511u, 512u, 4099u, 1u << 20}) out.push_back(randomBytes(size, 7));
    return out;
}

class Sha256PathTest : public ::testing::TestWithParam<Sha256::Path> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the hasher is not asked for a
        // path it lacks.
        if (GetParam() == Sha256::Path::processor && !Sha256::processorPathAvailable()) {
            GTEST_SKIP() << "this processor has no SHA instructions";
        }
    }
};

TEST_P(Sha256PathTest, WholeMessagesMatchTheLibrary) {
    for (const std::string& message : messages()) {
        EXPECT_EQ(Sha256::digest(message, GetParam()), libraryDigest(message)) << message.size() << " bytes";
    }
}

TEST_P(Sha256PathTest, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    const std::string message = randomBytes(1000, 3);
    Sha256 hasher(GetParam());
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 200u}) {
        // substr clamps the last piece: with pieces of 63, the one at 945 holds 55 bytes. One
        // hasher serves all the sizes, so state left by finish() would spoil the next round.
        for (std::size_t at = 0; at < message.size(); at += piece) hasher.update(std::string_view(message).substr(at, piece));
        EXPECT_EQ(hasher.finish(), libraryDigest(message)) << "pieces of " << piece;
    }
    // finish() starts a new message.
    EXPECT_EQ(hasher.finish(), libraryDigest(""));
}

INSTANTIATE_TEST_SUITE_P(Paths, Sha256PathTest,
                         ::testing::Values(Sha256::Path::portable, Sha256::Path::processor, Sha256::Path::automatic),
                         [](const auto& info) {
                             // Each return builds a std::string because a lambda with a deduced
                             // return type needs the same type everywhere.
                             switch (info.param) {
                             case Sha256::Path::portable: return std::string("portable");
                             case Sha256::Path::processor: return std::string("processor");
                             case Sha256::Path::automatic: break;
                             }
                             return std::string("automatic");
                         });

TEST(Sha256Test, First64IsTheDigestPrefixBigEndian) {
    // SHA-256("abc") = ba7816bf 8f01cfea ...
    EXPECT_EQ(Sha256::first64("abc"), 0xba7816bf8f01cfeaULL);
    const std::string message = randomBytes(100, 11);
    const Sha256::Digest digest = libraryDigest(message);
    std::uint64_t prefix = 0;
    // Shifting before adding leaves the first byte on top: ba, then 78, gives 0xba78.
    for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | digest[static_cast<std::size_t>(i)];
    EXPECT_EQ(Sha256::first64(message), prefix);
}

TEST(Sha256Test, AskingForMissingInstructionsFails) {
    if (Sha256::processorPathAvailable()) GTEST_SKIP() << "this processor has the SHA instructions";
    EXPECT_THROW(Sha256(Sha256::Path::processor), std::invalid_argument);
}

}  // namespace
}  // namespace zuno
