/*
 * Exercises a cipher that seals logins and plain text with AES-GCM under a key held in device.key,
 * inside the directory it is given. Each test works in a temporary directory of its own, where the
 * cipher either creates the key on first use or reads one the test has written. Sealed text is
 * cross-checked with openAesGcm and sealAesGcm, so the stored form is tested and not just a round
 * trip. The operations are tasks, and runUntilComplete drives them to a result or to the exception
 * they end with; the exception type tells a bad key, malformed content and failed authentication
 * apart.
 */
#include "data/providers/credential_cipher.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/event_loop.h"
#include "base/when_all.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Owns one temporary root per test. The application directory lies two levels below it and does
// not exist at first, so a cipher that creates its key must create the parent directories too.
class CredentialCipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zuno-cipher-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer. root_ is set only
        // after it succeeds, which keeps TearDown from deleting a directory the test did not make.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The application-support directory, not created yet.
    fs::path appDir() const { return root_ / "share" / "app"; }

    // A file that cannot be opened reads as empty text, so a missing key file shows up as a failed
    // comparison and not as an exception.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeFile(const fs::path& path, const std::string& content) {
        fs::create_directories(path.parent_path());
        // The temporary stream truncates any earlier content and closes at the end of the
        // statement, so a cipher called next sees the whole new file.
        std::ofstream(path, std::ios::binary) << content;
    }
    static Bytes fileKey(const fs::path& directory) {
        return base64Decode(readFile(directory / "device.key")).value_or(Bytes{});
    }
    // The iteration order is unspecified; callers expect a single name, so it does not matter to
    // them. A missing directory throws.
    static std::vector<std::string> entries(const fs::path& directory) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
        return names;
    }

    fs::path root_;
};

// A fixed 32-byte key lets a test seal and open text without going through the cipher under test.
const Bytes knownKey(32, 0x5A);
const std::string knownKeyText = base64Encode(knownKey);

TEST_F(CredentialCipherTest, FreshDeviceCreatesOneOwnerOnlyKeyFileAndSealsTheCompactJson) {
    FileKeyCredentialCipher cipher(appDir());
    // Quotes, a backslash and non-ASCII letters force the JSON step to escape some characters and
    // pass others through.
    const Credentials login{"ana \"the\" user", "pässwörd\\1"};
    const auto first = runUntilComplete(cipher.encrypt(login));

    ASSERT_EQ(entries(appDir()), std::vector<std::string>{"device.key"});  // no temporary left
    const auto keyText = readFile(appDir() / "device.key");
    // 32 bytes make ten full groups of three and one of two, so Base64 gives 11 × 4 = 44
    // characters, leaving no room for a trailing newline.
    EXPECT_EQ(keyText.size(), 44u);
    EXPECT_EQ(fileKey(appDir()).size(), 32u);
    struct stat info{};
    ASSERT_EQ(::stat((appDir() / "device.key").c_str(), &info), 0);
    // The mask drops the file type bits but keeps the set-id and sticky bits, so those must be
    // clear as well.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // The plaintext is the compact JSON, "username" first; sealing adds 12 + 16 bytes.
    const std::string json = R"({"username":"ana \"the\" user","password":"pässwörd\\1"})";
    const auto sealed = base64Decode(first).value();
    EXPECT_EQ(sealed.size(), json.size() + 28);
    const auto opened = openAesGcm(fileKey(appDir()), sealed);
    EXPECT_EQ(std::string(opened.begin(), opened.end()), json);

    const auto second = runUntilComplete(cipher.encrypt(login));
    // Each sealing needs a fresh nonce, since AES-GCM loses its protection when one repeats under
    // the same key. Equal output for equal logins would reveal a repeat.
    EXPECT_NE(first, second);
    EXPECT_EQ(runUntilComplete(cipher.decrypt(first)), login);
    EXPECT_EQ(runUntilComplete(cipher.decrypt(second)), login);
    EXPECT_EQ(readFile(appDir() / "device.key"), keyText);  // never rewritten
}

TEST_F(CredentialCipherTest, KeyFileIsOwnerOnlyEvenUnderAPermissiveUmask) {
    // With a zero umask nothing is stripped from the mode requested at creation, so 0600 has to
    // come from the cipher itself. The umask belongs to the whole process and is put back before
    // the assertions, which may leave the test early.
    const mode_t previous = ::umask(0);
    FileKeyCredentialCipher cipher(appDir());
    runUntilComplete(cipher.seal("x"));
    ::umask(previous);
    struct stat info{};
    ASSERT_EQ(::stat((appDir() / "device.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(CredentialCipherTest, ConcurrentFirstUsesShareOneKey) {
    FileKeyCredentialCipher cipher(appDir());
    std::vector<Task<std::string>> uses;
    // The tasks are gathered first and run together, while the cipher has not yet been used and no
    // key file exists.
    for (int i = 0; i < 6; ++i) uses.push_back(cipher.encrypt(Credentials{"user" + std::to_string(i), "pw"}));
    const auto sealed = runUntilComplete(whenAll(std::move(uses)));

    EXPECT_EQ(entries(appDir()), std::vector<std::string>{"device.key"});
    // A later process reads the one key from the file and opens every sealed login with it.
    FileKeyCredentialCipher later(appDir());
    // Had two tasks sealed with different keys, the one key in the file could not open all six
    // results. The user number also shows that whenAll keeps the order of its input.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        EXPECT_EQ(runUntilComplete(later.decrypt(sealed[i])).username, "user" + std::to_string(i)) << i;
    }
}

TEST_F(CredentialCipherTest, UsesAnExistingKeyFileWithSurroundingWhiteSpace) {
    writeFile(appDir() / "device.key", "\n  " + knownKeyText + " \t\n");
    FileKeyCredentialCipher cipher(appDir());
    const auto sealed = runUntilComplete(cipher.seal("hello, wörld"));
    const auto opened = openAesGcm(knownKey, base64Decode(sealed).value());
    EXPECT_EQ(std::string(opened.begin(), opened.end()), "hello, wörld");
    // The opposite direction: text sealed outside the cipher with the same key must open in it.
    EXPECT_EQ(runUntilComplete(cipher.open(sealAesGcm(knownKey, asBytes("from elsewhere")))), "from elsewhere");
}

TEST_F(CredentialCipherTest, UnusableKeyFileFailsEveryOperationUntilRepaired) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The first two are valid Base64 of the wrong length. The last holds 32 bytes, but 0xFB
    // repeated encodes as "-_v7" in the URL alphabet where the standard one gives "+/v7", so only
    // the alphabet makes it unusable.
    const std::vector<Case> cases = {
        {"31Bytes", base64Encode(Bytes(31, 1))},
        {"33Bytes", base64Encode(Bytes(33, 1))},
        {"empty", ""},
        {"notBase64", "this is not a key at all!"},
        {"base64Url", base64UrlEncode(Bytes(32, 0xFB))},
    };
    const auto sealedElsewhere = sealAesGcm(knownKey, asBytes(R"({"username":"u","password":"p"})"));
    for (const auto& c : cases) {
        const auto directory = appDir() / c.name;
        writeFile(directory / "device.key", c.content);
        FileKeyCredentialCipher cipher(directory);
        // Takes any task type, because decrypt yields Credentials while the others yield text. An
        // exception of another type escapes the lambda and fails the test.
        auto expectInvalidKey = [&](auto task, const char* operation) {
            try {
                runUntilComplete(std::move(task));
                ADD_FAILURE() << c.name << ": " << operation << " succeeded";
            } catch (const DeviceKeyError& error) {
                EXPECT_STREQ(error.what(), "Invalid device key") << c.name << ": " << operation;
            }
        };
        expectInvalidKey(cipher.encrypt(Credentials{"u", "p"}), "encrypt");
        expectInvalidKey(cipher.decrypt(sealedElsewhere), "decrypt");
        expectInvalidKey(cipher.seal("text"), "seal");
        expectInvalidKey(cipher.open(sealedElsewhere), "open");
        // Replacing a damaged key would make every login sealed under the old one unreadable for
        // good, so the file must be left exactly as found.
        EXPECT_EQ(readFile(directory / "device.key"), c.content) << c.name << ": key file was replaced";

        // Nothing was cached: the same cipher works once the file holds a key.
        writeFile(directory / "device.key", knownKeyText);
        EXPECT_EQ(runUntilComplete(cipher.decrypt(sealedElsewhere)), (Credentials{"u", "p"})) << c.name;
    }
}

TEST_F(CredentialCipherTest, OpenRejectsChangedMalformedAndForeignSealedText) {
    writeFile(appDir() / "device.key", knownKeyText);
    FileKeyCredentialCipher cipher(appDir());
    const auto sealed = base64Decode(runUntilComplete(cipher.seal("a login worth keeping"))).value();
    // Changes one bit in each of the 49 bytes in turn (21 of text plus 28 added by sealing), so
    // nonce, ciphertext and tag are all shown to be covered by authentication.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        auto changed = sealed;
        changed[i] ^= 0x20;
        EXPECT_THROW(runUntilComplete(cipher.open(base64Encode(changed))), CipherAuthenticationError) << "byte " << i;
    }

    struct Case {
        const char* name;
        std::string sealed;
        std::string message;
    };
    // 28 bytes is just a nonce and a tag with no text between them, and is refused as malformed.
    // The last case authenticates correctly, so its error can only come from checking the text
    // after decryption.
    const std::vector<Case> cases = {
        {"notBase64", "***", "Invalid ciphertext"},
        {"base64WithWhiteSpace", " " + base64Encode(sealed), "Invalid ciphertext"},
        {"tooShort", base64Encode(Bytes(28, 3)), "Invalid ciphertext"},
        {"notUtf8", sealAesGcm(knownKey, Bytes{'a', 0xFF, 'b'}), "Invalid UTF-8 in sealed text"},
    };
    for (const auto& c : cases) {
        try {
            runUntilComplete(cipher.open(c.sealed));
            ADD_FAILURE() << c.name << " opened";
        } catch (const CipherFormatError& error) {
            EXPECT_EQ(error.what(), c.message) << c.name;
        }
    }
    // Well-formed text under a different key is reported just like tampering; GCM cannot tell the
    // two apart.
    const auto otherKey = sealAesGcm(Bytes(32, 0x11), asBytes("from another device"));
    EXPECT_THROW(runUntilComplete(cipher.open(otherKey)), CipherAuthenticationError);
}

// Texts of a megabyte and more take the worker's path: the same sealed form, readable by the
// known key, refused when changed.
TEST_F(CredentialCipherTest, LargeTextsSealAndOpenOffTheLoopInTheSameForm) {
    writeFile(appDir() / "device.key", knownKeyText);
    FileKeyCredentialCipher cipher(appDir());
    std::string large(3 * 1024 * 1024, 'x');
    // Puts a two-byte letter and a quote that needs escaping inside the run of x's. Six characters
    // give way to seven bytes.
    large.replace(1000, 6, "wörld\"");
    const Credentials login{"user", large};

    const std::string sealed = runUntilComplete(cipher.encrypt(login));
    EXPECT_EQ(runUntilComplete(cipher.decrypt(sealed)), login);
    const std::string json = runUntilComplete(cipher.open(sealed));
    // The 35 characters are 30 up to the password's colon, its opening quote and four x's, enough
    // to show the compact form and member order.
    EXPECT_EQ(json.substr(0, 35), R"({"username":"user","password":"xxxx)");

    Bytes bytes = base64Decode(runUntilComplete(cipher.seal(large))).value();
    const Bytes opened = openAesGcm(knownKey, bytes);
    EXPECT_EQ(std::string(opened.begin(), opened.end()), large);
    bytes[bytes.size() / 2] ^= 1;
    EXPECT_THROW(runUntilComplete(cipher.open(base64Encode(bytes))), CipherAuthenticationError);
    // 0xFF occurs nowhere in valid UTF-8, so the large-text path must refuse it when sealing,
    // before it becomes something open would reject.
    EXPECT_THROW(runUntilComplete(cipher.seal(std::string(2 * 1024 * 1024, '\xFF'))), std::invalid_argument);
}

TEST_F(CredentialCipherTest, DecryptAcceptsOnlyAnObjectWithStringUsernameAndPassword) {
    writeFile(appDir() / "device.key", knownKeyText);
    FileKeyCredentialCipher cipher(appDir());
    struct Case {
        const char* name;
        std::string json;
        std::optional<Credentials> expected;
    };
    // No expected value means decrypt must refuse the text. Empty strings are accepted; a missing,
    // null or numeric member is not.
    const std::vector<Case> cases = {
        {"otherOrderAndExtraMember", R"({"password":"p","extra":1,"username":"u"})", Credentials{"u", "p"}},
        {"emptyValues", R"({"username":"","password":""})", Credentials{"", ""}},
        {"missingPassword", R"({"username":"u"})", std::nullopt},
        {"numberUsername", R"({"username":1,"password":"p"})", std::nullopt},
        {"nullPassword", R"({"username":"u","password":null})", std::nullopt},
        {"array", R"(["u","p"])", std::nullopt},
        {"string", R"("u:p")", std::nullopt},
        {"notJson", "username=u&password=p", std::nullopt},
    };
    for (const auto& c : cases) {
        // Sealing the raw JSON makes it authentic, so the outcome depends only on how decrypt
        // reads the content.
        const auto sealed = runUntilComplete(cipher.seal(c.json));
        if (c.expected) {
            EXPECT_EQ(runUntilComplete(cipher.decrypt(sealed)), *c.expected) << c.name;
            continue;
        }
        try {
            runUntilComplete(cipher.decrypt(sealed));
            ADD_FAILURE() << c.name << " decrypted";
        } catch (const CipherFormatError& error) {
            EXPECT_STREQ(error.what(), "Invalid credentials") << c.name;
        }
    }
}

TEST_F(CredentialCipherTest, SecretsReachNoMessageAndNoTextForm) {
    writeFile(appDir() / "device.key", knownKeyText);
    FileKeyCredentialCipher cipher(appDir());
    const Credentials login{"secret-user", "secret-pass"};
    const auto sealed = runUntilComplete(cipher.encrypt(login));
    auto tampered = base64Decode(sealed).value();
    tampered.back() ^= 1;

    std::vector<std::string> messages;
    // Keeps the message of any standard exception, whatever its type, and counts an unexpected
    // success as a failure.
    auto collect = [&](auto task) {
        try {
            runUntilComplete(std::move(task));
            ADD_FAILURE() << "expected a failure";
        } catch (const std::exception& error) {
            messages.push_back(error.what());
        }
    };
    collect(cipher.open(base64Encode(tampered)));
    collect(cipher.decrypt(runUntilComplete(cipher.seal(R"({"username":"secret-user"})"))));
    collect(cipher.seal("secret-pass\xff"));
    collect(cipher.encrypt(Credentials{"secret-user", "secret-pass\xff"}));
    // The first 40 of 44 characters are still valid Base64 but decode to only 30 bytes, so the key
    // is refused while its text closely resembles the real one.
    writeFile(appDir() / "other" / "device.key", knownKeyText.substr(0, 40));
    FileKeyCredentialCipher broken(appDir() / "other");
    collect(broken.encrypt(login));

    const std::string rawKey(knownKey.begin(), knownKey.end());
    for (const auto& message : messages) {
        // Looks for the key as text, as the shortened text of the broken file and as raw bytes,
        // besides both halves of the login.
        for (const std::string& secret : {knownKeyText, knownKeyText.substr(0, 40), rawKey,
                                         std::string("secret-user"), std::string("secret-pass")}) {
            EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr(secret)));
        }
    }
    // GoogleTest prints values this way when a comparison fails, so the redaction also keeps
    // logins out of test output.
    EXPECT_EQ(::testing::PrintToString(login), "Credentials([redacted])");
    EXPECT_EQ(login.toString(), "Credentials([redacted])");
}

}  // namespace
}  // namespace zuno
