#include "data/providers/credential_cipher.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "base/base64.h"
#include "base/secure_random.h"
#include "base/text.h"

namespace zuno {

namespace {

constexpr std::size_t deviceKeyLength = 32;
constexpr const char* keyFileName = "device.key";

std::vector<unsigned char> readKeyFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw DeviceKeyError("The device key could not be read");
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw DeviceKeyError("The device key could not be read");
    auto key = base64Decode(text::trim(content));
    OPENSSL_cleanse(content.data(), content.size());
    if (!key || key->size() != deviceKeyLength) throw DeviceKeyError("Invalid device key");
    return std::move(*key);
}

// Removes the temporary file unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::filesystem::path& path() const noexcept { return path_; }
    void release() noexcept { path_.clear(); }

private:
    std::filesystem::path path_;
};

[[noreturn]] void failToSave() {
    throw DeviceKeyError("The device key could not be saved");
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        auto written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) failToSave();
        done += static_cast<std::size_t>(written);
    }
}

// Moves `from` to `to` unless `to` exists; false when it does. Filesystems without an atomic
// no-replace rename get a hard link instead, and only those without either a plain rename.
bool placeWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) failToSave();
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    std::error_code error;
    if (std::filesystem::exists(to, error)) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) failToSave();
    return true;
}

void syncDirectory(const std::filesystem::path& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // durability is best effort here; the key itself is already written
    ::fsync(fd);
    ::close(fd);
}

// Writes a fresh key so that the file is never visible incomplete and never readable by anyone
// but the owner: a temporary file created with mode 0600 next to the final one, flushed, then
// renamed into place. When another writer got there first, its key wins and is returned.
std::vector<unsigned char> createKeyFile(const std::filesystem::path& path) {
    const auto directory = path.parent_path();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) failToSave();

    auto key = secureRandomBytes(deviceKeyLength);
    const auto text = base64Encode(key);
    TemporaryFile temporary(directory / ("." + std::string(keyFileName) + "." + randomId() + ".tmp"));
    int fd = ::open(temporary.path().c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) failToSave();
    try {
        writeAll(fd, text);
        if (::fsync(fd) != 0) failToSave();
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) failToSave();

    if (!placeWithoutReplacing(temporary.path(), path)) {
        OPENSSL_cleanse(key.data(), key.size());
        return readKeyFile(path);
    }
    temporary.release();
    syncDirectory(directory);
    return key;
}

// Texts from this size on are sealed and opened on the worker: an M3U playlist's snapshot is
// tens of MB, and its JSON, AES and Base64 would hold the loop for a few hundred milliseconds.
constexpr std::size_t largeText = 1024 * 1024;

std::string credentialsJson(const Credentials& credentials) {
    // The JSON writer would name the offending bytes in its error; keep secrets out of messages.
    if (!text::isValidUtf8(credentials.username) || !text::isValidUtf8(credentials.password)) {
        throw std::invalid_argument("Credentials must be UTF-8 text");
    }
    nlohmann::ordered_json json;
    json["username"] = credentials.username;
    json["password"] = credentials.password;
    return json.dump();
}

Credentials credentialsOf(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) throw CipherFormatError("Invalid credentials");
    const auto username = json.find("username");
    const auto password = json.find("password");
    if (username == json.end() || !username->is_string() || password == json.end() || !password->is_string()) {
        throw CipherFormatError("Invalid credentials");
    }
    return Credentials{username->get<std::string>(), password->get<std::string>()};
}

std::string sealText(ByteView key, std::string_view text) {
    // What openText would refuse must not be sealed: it could never be read back.
    if (!text::isValidUtf8(text)) throw std::invalid_argument("Only UTF-8 text can be sealed");
    return sealAesGcm(key, asBytes(text));
}

std::string openText(ByteView key, std::string_view sealed) {
    const auto bytes = base64Decode(sealed);
    if (!bytes) throw CipherFormatError("Invalid ciphertext");
    auto plaintext = openAesGcm(key, *bytes);
    std::string text(plaintext.begin(), plaintext.end());
    OPENSSL_cleanse(plaintext.data(), plaintext.size());
    if (!text::isValidUtf8(text)) throw CipherFormatError("Invalid UTF-8 in sealed text");
    return text;
}

// What a job on the worker owns: a copy of the key, wiped when the job is done, and its text.
struct KeyedJob {
    KeyedJob(ByteView key, std::string text) : key(key.begin(), key.end()), text(std::move(text)) {}
    KeyedJob(const KeyedJob&) = delete;
    KeyedJob& operator=(const KeyedJob&) = delete;
    ~KeyedJob() { OPENSSL_cleanse(key.data(), key.size()); }
    std::vector<unsigned char> key;
    std::string text;
};

}  // namespace

Task<std::string> CredentialCipher::encrypt(Credentials credentials) {
    // A named task: GCC 12 destroys temporaries of a co_await expression twice.
    Task<std::string> sealed = seal(credentialsJson(credentials));
    co_return co_await std::move(sealed);
}

Task<Credentials> CredentialCipher::decrypt(std::string sealed) {
    const auto text = co_await open(std::move(sealed));
    co_return credentialsOf(text);
}

FileKeyCredentialCipher::FileKeyCredentialCipher(std::filesystem::path directory)
    : keyFile_(std::move(directory) / keyFileName) {}

FileKeyCredentialCipher::~FileKeyCredentialCipher() {
    if (key_) OPENSSL_cleanse(key_->data(), key_->size());
}

ByteView FileKeyCredentialCipher::deviceKey() {
    if (!key_) {
        std::error_code error;
        key_ = std::filesystem::exists(keyFile_, error) ? readKeyFile(keyFile_) : createKeyFile(keyFile_);
    }
    return ByteView(*key_);
}

Task<std::string> FileKeyCredentialCipher::encrypt(Credentials credentials) {
    if (credentials.password.size() + credentials.username.size() < largeText) {
        co_return sealText(deviceKey(), credentialsJson(credentials));
    }
    auto job = std::make_shared<KeyedJob>(deviceKey(), std::string());
    auto login = std::make_shared<Credentials>(std::move(credentials));
    // A named task: GCC 12 destroys temporaries of a co_await expression twice.
    Task<std::string> sealed = large_.run([job, login] { return sealText(job->key, credentialsJson(*login)); });
    co_return co_await std::move(sealed);
}

Task<Credentials> FileKeyCredentialCipher::decrypt(std::string sealed) {
    if (sealed.size() < largeText) co_return credentialsOf(openText(deviceKey(), sealed));
    auto job = std::make_shared<KeyedJob>(deviceKey(), std::move(sealed));
    Task<Credentials> opened = large_.run([job] { return credentialsOf(openText(job->key, job->text)); });
    co_return co_await std::move(opened);
}

Task<std::string> FileKeyCredentialCipher::seal(std::string text) {
    if (text.size() < largeText) co_return sealText(deviceKey(), text);
    auto job = std::make_shared<KeyedJob>(deviceKey(), std::move(text));
    Task<std::string> sealed = large_.run([job] { return sealText(job->key, job->text); });
    co_return co_await std::move(sealed);
}

Task<std::string> FileKeyCredentialCipher::open(std::string sealed) {
    if (sealed.size() < largeText) co_return openText(deviceKey(), sealed);
    auto job = std::make_shared<KeyedJob>(deviceKey(), std::move(sealed));
    Task<std::string> opened = large_.run([job] { return openText(job->key, job->text); });
    co_return co_await std::move(opened);
}

}  // namespace zuno
